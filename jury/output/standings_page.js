// Sorts the standings table by the column whose header is clicked; a second
// click turns the order round. Without this script the table stays in rank
// order, which is also what sorting by place gives back.
(function () {
  "use strict";
  var table = document.getElementById("standings-table");
  if (!table) return;
  var body = table.tBodies[0];
  var rows = Array.prototype.slice.call(body.rows);
  rows.forEach(function (row, rank) { row.dataset.rank = rank; });
  var collator = new Intl.Collator("uk");
  // A cell's number; "?" (an unknown total) sorts below every number.
  function number(row, column) {
    var value = parseFloat(row.cells[column].textContent);
    return isNaN(value) ? -Infinity : value;
  }
  function byRank(a, b) { return a.dataset.rank - b.dataset.rank; }
  var headers = table.tHead.rows[0].cells;
  Array.prototype.forEach.call(headers, function (header, column) {
    header.addEventListener("keydown", function (event) {
      if (event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        header.click();
      }
    });
    header.addEventListener("click", function () {
      var kind = header.dataset.sort;
      // Places and names go up first, points down first (the best on top).
      var firstWay = kind === "number" ? "descending" : "ascending";
      var current = header.getAttribute("aria-sort");
      var way = current === firstWay ? (firstWay === "ascending" ? "descending" : "ascending") : firstWay;
      var sign = way === "ascending" ? 1 : -1;
      var key;
      if (kind === "rank") key = byRank;
      else if (kind === "text") key = function (a, b) {
        return collator.compare(a.cells[column].textContent, b.cells[column].textContent);
      };
      else key = function (a, b) { return number(a, column) - number(b, column); };
      // Rows equal in the column keep their rank order.
      var sorted = rows.slice().sort(function (a, b) { return sign * key(a, b) || byRank(a, b); });
      Array.prototype.forEach.call(headers, function (other) { other.removeAttribute("aria-sort"); });
      header.setAttribute("aria-sort", way);
      sorted.forEach(function (row) { body.appendChild(row); });
    });
  });
})();
