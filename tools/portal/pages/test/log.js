// Shared by the test pages: a timestamped log on the page and in the console, and reports to the
// portal.
window.testLog = function (text) {
  const box = document.getElementById("log");
  const ms = Math.round(performance.now());
  console.log("[test]", text);
  if (!box) return;
  const line = document.createElement("div");
  line.innerHTML = '<span class="t"></span> ';
  line.firstChild.textContent = String(ms).padStart(6, " ") + "ms";
  line.appendChild(document.createTextNode(text));
  box.appendChild(line);
  box.scrollTop = box.scrollHeight;
};
window.testParams = new URLSearchParams(location.search);
// Tells the portal how far the page got: a request for /test/report.txt?what=<what>, which a test
// finds in the portal's request record.
window.testReport = function (what) {
  return fetch("/test/report.txt?what=" + encodeURIComponent(what), { cache: "no-store" })
    .catch(() => {});
};
