// The game's servers, shared by the access page, the game page and the payment pages.
// state: "hot" (busy), "ok" (smooth), "off" (under maintenance, cannot be entered).
window.GAME_INFO = { code: "mrvq", gameId: "317", name: "奥凡传说", latin: "AURVANE" };
window.GAME_SERVERS = [
  { id: 12, name: "12服 星陨之地", state: "hot", tag: "新服", open: "今日 10:00" },
  { id: 11, name: "11服 龙渊古道", state: "hot", tag: "推荐", open: "3天前" },
  { id: 10, name: "10服 赤焰荒原", state: "ok", open: "8天前" },
  { id: 9, name: "9服 碧落天阙", state: "ok", open: "15天前" },
  { id: 8, name: "8服 风起云涌", state: "ok", open: "22天前" },
  { id: 7, name: "7服 雪域圣殿", state: "off", open: "30天前" },
  { id: 6, name: "6服 紫霄之巅", state: "ok", open: "37天前" },
  { id: 5, name: "5服 幽冥鬼域", state: "ok", open: "45天前" },
  { id: 4, name: "4服 苍穹之翼", state: "ok", open: "52天前" },
  { id: 3, name: "3服 群雄逐鹿", state: "hot", open: "60天前" },
  { id: 2, name: "2服 烽火连城", state: "ok", open: "68天前" },
  { id: 1, name: "1服 开天辟地", state: "ok", open: "75天前" }
];
window.findGameServer = function (id) {
  return window.GAME_SERVERS.find((s) => String(s.id) === String(id)) || null;
};
