// Shared by the test pages: a timestamped log on the page and in the console.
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
