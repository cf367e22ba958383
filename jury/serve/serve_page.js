// The server's pages without anything that needs this script: it only
// counts the time left down between loads, and reloads the jury's page so
// that new submissions show as they arrive.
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
}());
