// Calls into the program through window.external. Inside the program the call reaches the
// program's script object; in an ordinary browser external lacks those names, the call throws,
// and the page notes it in a small panel instead of breaking.
(function () {
  "use strict";

  function escapeHtml(text) {
    return String(text).replace(/[&<>"']/g, (c) => ({
      "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;"
    })[c]);
  }

  function panel() {
    let box = document.getElementById("client-log");
    if (!box) {
      box = document.createElement("div");
      box.id = "client-log";
      box.innerHTML = '<span class="close" title="关闭">×</span>' +
        "<b>浏览器模式</b>：未检测到客户端，以下调用未送达<br>";
      box.querySelector(".close").onclick = () => box.remove();
      document.body.appendChild(box);
    }
    return box;
  }

  function log(label, detail) {
    const line = document.createElement("div");
    line.innerHTML = "· " + escapeHtml(label) +
      (detail === undefined || detail === "" ? "" : " <code>" + escapeHtml(detail) + "</code>");
    panel().appendChild(line);
  }

  // Runs fn, a direct call such as () => window.external.WD_JAPI("OpenGame", p). Returns
  // { ok, result }; ok is false when the call failed (no program around it). Quiet calls (probes
  // such as the version queries) are not noted on the page when they fail.
  function call(label, detail, fn, quiet) {
    try {
      const result = fn();
      console.log("[client]", label, detail === undefined ? "" : detail, "->", result);
      return { ok: true, result: result };
    } catch (e) {
      console.log("[client] not delivered:", label, detail === undefined ? "" : detail, e);
      if (!quiet) log(label, detail);
      return { ok: false, result: undefined };
    }
  }

  window.portalClient = { call: call, log: log, escapeHtml: escapeHtml };
})();
