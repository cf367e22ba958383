// The server pages' script: it counts the time left down between loads,
// reloads the jury's page so that new submissions show as they arrive, and
// sends a contestant's file: the file itself as the body of a POST to
// /upload/<task>, its name percent-encoded in X-File-Name, the session's
// CSRF token in X-CSRF-Token. The server answers in plain text with the
// receipt or the refusal; the page shows it and takes its list anew.
(function () {
  'use strict';
  var left = document.getElementById('time-left');
  if (left && left.dataset.seconds) {
    var end = Date.now() + Number(left.dataset.seconds) * 1000;
    var tick = function () {
      var seconds = Math.max(0, Math.round((end - Date.now()) / 1000));
      var h = Math.floor(seconds / 3600), m = Math.floor(seconds / 60) % 60, s = seconds % 60;
      left.textContent = h + ':' + (m < 10 ? '0' : '') + m + ':' + (s < 10 ? '0' : '') + s;
    };
    tick();
    setInterval(tick, 1000);
  }
  if (document.body.dataset.refresh) {
    setTimeout(function () { location.reload(); }, Number(document.body.dataset.refresh) * 1000);
  }

  var show = function (refusal, text) {
    var area = document.getElementById('notice-area');
    var notice = document.createElement('p');
    notice.className = refusal ? 'notice refusal' : 'notice';
    notice.id = refusal ? 'refusal' : 'receipt';
    notice.setAttribute('role', 'status');
    notice.textContent = text;
    area.replaceChildren(notice);
  };
  var renewList = function () {
    return fetch('/', { credentials: 'same-origin' }).then(function (response) {
      return response.text();
    }).then(function (html) {
      var fresh = new DOMParser().parseFromString(html, 'text/html').getElementById('mine');
      var mine = document.getElementById('mine');
      if (fresh && mine) mine.replaceWith(document.importNode(fresh, true));
    });
  };
  Array.prototype.forEach.call(document.querySelectorAll('form.upload'), function (form) {
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      var file = form.querySelector('input[type=file]').files[0];
      if (!file) return show(true, 'Оберіть файл.');
      var button = form.querySelector('button');
      button.disabled = true;
      fetch('/upload/' + encodeURIComponent(form.dataset.task), {
        method: 'POST',
        credentials: 'same-origin',
        headers: {
          'Content-Type': 'application/octet-stream',
          'X-File-Name': encodeURIComponent(file.name),
          'X-CSRF-Token': form.dataset.csrf
        },
        body: file
      }).then(function (response) {
        var plain = (response.headers.get('Content-Type') || '').indexOf('text/plain') === 0;
        return response.text().then(function (text) {
          if (!plain) text = 'Сервер відповів незрозуміло (код ' + response.status + '); оновіть сторінку й перевірте свої посилки.';
          show(!response.ok || !plain, text);
          if (response.ok) return renewList();
        });
      }).catch(function () {
        show(true, 'Зв\u2019язку із сервером немає: файл, можливо, не надіслано. Перевірте список своїх посилок.');
      }).then(function () {
        button.disabled = false;
        form.reset();
      });
    });
  });
}());
