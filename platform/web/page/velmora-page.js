// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the game: it downloads what the game starts with under a
// progress bar, starts it, and downloads the sounds while it plays; keeps
// config.dat, save.dat and assists.dat in the browser's storage (IndexedDB),
// scales the 640 x 480 picture to the page, starts Web Audio on the player's
// first key or click, and offers full screen, export and import of the save.
// The game itself is velmora.js / velmora.wasm.
"use strict";

(function () {
  const FOLDER = "/velmora";                    // the game's folder in its file system
  const KEPT_FILES = ["config.dat", "save.dat", "assists.dat"];
  const IMPORT_SIZES = { 64: "save.dat", 12: "config.dat" };
  const RATE = 48000;
  const params = new URLSearchParams(location.search);
  const measuring = params.has("measure");   // the benchmark keeps every frame's times
  const $ = (id) => document.getElementById(id);
  const canvas = $("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const picture = context.createImageData(640, 480);

  // What tests and benchmarks read: the frame shown, the keys played, frame times.
  const hook = (window.velmora = {
    frame: 0,
    heldAt: 0,
    holdAt: Number(params.get("hold") || 0),
    keys: [],
    frameTimes: [],      // from one frame shown to the next, ms
    workTimes: [],       // the game's own work on each frame, ms
    readyAt: {},         // when each thing the start waits for was there (and the audio context), ms
    audioMadeIn: 0,      // how long making the audio context held the page, ms
    startedAt: 0,        // when the game was started, ms
    firstFrameAt: 0,
    firstFrameBytes: 0,
    lateFiles: 0,        // the sound files that follow the start
    arrived: {},         // each one's path: the frame shown when it came
    soundPulled: 0,
    storage: "opening",
    ended: null,
    release() { this.heldAt = 0; this.holdAt = 0; },
    holdAtFrame(n) { this.holdAt = n; },
  });

  function say(line) { $("line").textContent = line; }

  // ---- the picture: 4:3 kept, as large as the stage allows ----
  function place() {
    const stage = $("stage");
    const w = stage.clientWidth, h = stage.clientHeight;
    let scale = Math.min(w / 640, h / 480);
    const sharp = $("sharp").checked;
    if (sharp && scale >= 1) scale = Math.floor(scale);
    canvas.style.width = Math.floor(640 * scale) + "px";
    canvas.style.height = Math.floor(480 * scale) + "px";
    canvas.classList.toggle("sharp", sharp && scale >= 1);
  }
  window.addEventListener("resize", place);
  document.addEventListener("fullscreenchange", place);
  $("sharp").checked = localStorage.getItem("velmora-sharp") === "1";
  $("sharp").addEventListener("change", () => {
    localStorage.setItem("velmora-sharp", $("sharp").checked ? "1" : "0");
    place();
    canvas.focus();
  });
  place();

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if ($("stage").requestFullscreen) $("stage").requestFullscreen().catch(() => say("The browser refused full screen."));
  }
  $("full").addEventListener("click", () => { toggleFullScreen(); canvas.focus(); });

  // ---- sound: browsers let it start only after a key or a click ----
  // The first audio context a browser makes can hold the page for half a
  // second while the browser sets up its sound. Asking the browser for its
  // sound devices sets that up without holding the page: the page asks while
  // the game downloads, and makes its context once the browser has answered
  // (or has not, after a while). The context sounds silence until the game mixes.
  let audio = null, processor = null, soundStarted = false, mixing = false, soundClosed = false;
  function openSound() { mixing = true; }
  function closeSound() {
    mixing = false;
    soundClosed = true;
    if (audio) audio.close();
    audio = null;
  }
  function prepareAudio() {
    const asked = navigator.mediaDevices && navigator.mediaDevices.enumerateDevices
      ? navigator.mediaDevices.enumerateDevices().catch(() => null) : Promise.resolve();
    Promise.race([asked, new Promise((resolve) => setTimeout(resolve, 2000))]).then(startAudio);
  }
  function startAudio() {
    if (audio || soundClosed || !(window.AudioContext || window.webkitAudioContext)) return;
    try {
      const began = performance.now();
      audio = new (window.AudioContext || window.webkitAudioContext)({ sampleRate: RATE });
      hook.readyAt.audio = performance.now();
      hook.audioMadeIn = hook.readyAt.audio - began;
    } catch (e) {
      say("This browser plays no sound at 48000 Hz: the game plays silent.");
      return;
    }
    processor = audio.createScriptProcessor(2048, 0, 2);
    processor.onaudioprocess = (event) => {
      const left = event.outputBuffer.getChannelData(0), right = event.outputBuffer.getChannelData(1);
      const n = left.length;
      if (!mixing) { left.fill(0); right.fill(0); return; }
      const at = Module._web_mix_sound(n) >> 1;
      const samples = Module.HEAP16;
      for (let i = 0; i < n; i++) {
        left[i] = samples[at + 2 * i] / 32768;
        right[i] = samples[at + 2 * i + 1] / 32768;
      }
      hook.soundPulled += n;
    };
    processor.connect(audio.destination);
    if (document.hidden) audio.suspend();
    else if (audio.state === "running") soundStarted = true;
    else $("sound-hint").textContent = "Sound starts with your first key or click.";
  }
  function playerActed() {
    if (!audio || document.hidden) return;
    if (audio.state !== "running")
      audio.resume().then(() => { soundStarted = true; $("sound-hint").textContent = ""; });
  }
  document.addEventListener("mousedown", playerActed);
  document.addEventListener("keydown", playerActed);
  document.addEventListener("visibilitychange", () => {
    if (!audio) return;
    if (document.hidden) audio.suspend();
    else if (soundStarted) audio.resume();
  });

  // ---- the browser's storage ----
  let database = null;
  const stored = {};   // name -> "size/mtime" last stored
  function openStorage() {
    return new Promise((resolve) => {
      if (params.get("storage") === "refused") return resolve(null);   // tests of a refusing browser
      let request;
      try { request = indexedDB.open("velmora", 1); } catch (e) { return resolve(null); }
      request.onupgradeneeded = () => request.result.createObjectStore("files");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
  }
  function readStored() {
    return new Promise((resolve) => {
      const files = {};
      if (!database) return resolve(files);
      const tx = database.transaction("files", "readonly");
      const store = tx.objectStore("files");
      for (const name of KEPT_FILES) store.get(name).onsuccess = (e) => { if (e.target.result) files[name] = e.target.result; };
      tx.oncomplete = () => resolve(files);
      tx.onerror = () => resolve(files);
    });
  }
  // one transaction per file: it is stored whole or not at all
  function storeFile(name, bytes) {
    return new Promise((resolve, reject) => {
      if (!database) return reject(new Error("no storage"));
      const tx = database.transaction("files", "readwrite");
      tx.objectStore("files").put(bytes, name);
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new Error("aborted"));
    });
  }
  function refused(why) {
    hook.storage = "refused";
    say("This browser keeps no saves for this page (" + why + "): the game plays on without saving.");
  }
  // the game replaces its files whole; a changed one is stored as it now is
  function storeChangedFiles() {
    for (const name of KEPT_FILES) {
      let facts;
      try { facts = FS.stat(FOLDER + "/" + name); } catch (e) { continue; }
      const mark = facts.size + "/" + facts.mtime.getTime() + "/" + facts.ino;
      if (stored[name] === mark) continue;
      stored[name] = mark;
      if (!database) continue;
      let bytes;
      try { bytes = FS.readFile(FOLDER + "/" + name); } catch (e) { continue; }
      storeFile(name, bytes).then(() => { hook.storage = "stored"; },
                                  (e) => { database = null; refused(e && e.name ? e.name : "refused"); });
    }
  }

  // ---- export and import of the save ----
  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type || "application/octet-stream" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
  $("export").addEventListener("click", () => {
    try { download("save.dat", FS.readFile(FOLDER + "/save.dat")); }
    catch (e) { say("There is no save yet: play a match first."); }
    canvas.focus();
  });
  $("import").addEventListener("click", () => $("import-file").click());
  $("import-file").addEventListener("change", async () => {
    const file = $("import-file").files[0];
    $("import-file").value = "";
    if (!file) return;
    const name = IMPORT_SIZES[file.size];
    if (!name) {
      say("Not imported: " + file.name + " is " + file.size + " bytes; a save.dat has 64 and a config.dat 12.");
      return;
    }
    if (!database) { say("Not imported: this browser keeps no saves for this page."); return; }
    const bytes = new Uint8Array(await file.arrayBuffer());
    try {
      await storeFile(name, bytes);
    } catch (e) {
      say("Not imported: the browser's storage refused it (" + (e && e.name) + "); the old " + name + " stays.");
      return;
    }
    // the game reads its files at the start: it starts again with the new one
    location.reload();
  });

  // ---- the game's end ----
  $("again").addEventListener("click", () => location.reload());
  function gameEnded(result) {
    hook.ended = result;
    closeSound();
    $("stage").style.display = "none";
    $("ended").style.display = "flex";
    $("again").focus();
  }

  // ---- screen shots (F9): the game writes them beside save.dat ----
  function printed(line) {
    const m = /^velmora: frame \d+ written to (.*velmora-\d+\.png)$/.exec(line);
    if (m) {
      try { download(m[1].replace(/.*\//, ""), FS.readFile(m[1]), "image/png"); } catch (e) {}
    }
    console.log(line);
  }

  // ---- what the back-end calls (platform/web/web_page.cpp) ----
  let lastFrameAt = 0;
  const page = {
    closed: false,
    showFrame(rgba) {
      picture.data.set(rgba);
      context.putImageData(picture, 0, 0);
    },
    frameDone(frame, workMs) {
      if (frame !== hook.frame) {
        // nothing the page does here may stop the game
        try { storeChangedFiles(); } catch (e) { console.warn("velmora: " + e); }
        if (measuring) hook.workTimes.push(workMs);
        hook.frame = frame;
        const now = performance.now();
        if (frame === 1) {
          hook.firstFrameAt = now;
          hook.firstFrameBytes = performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
            .reduce((sum, r) => sum + (r.transferSize || r.encodedBodySize || 0), 0);
          fetchLateFiles();
        } else {
          if (measuring) hook.frameTimes.push(now - lastFrameAt);
        }
        lastFrameAt = now;
      }
      if (hook.holdAt && frame >= hook.holdAt) { hook.heldAt = frame; return true; }
      return false;
    },
    // the record of the keys, for tests, stops after an hour's worth of held keys
    noteKeys(frame, line) { if (hook.keys.length < 216000) hook.keys.push(line); },
    toggleFullScreen,
    playerActed,
    openSound,
    closeSound,
    soundRunning() { return !!audio && audio.state === "running"; },
    gameEnded,
  };

  // ---- what the game starts with: its program and data.dat, fetched at once
  // (index.html asks for them first of all), with a progress bar ----
  const progress = { got: 0, total: 0, shown: false };
  // 1234567 -> "1,234,567" (toLocaleString first loads the browser's locale tables)
  const grouped = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  function showProgress() {
    progress.shown = false;
    $("fill").style.width = progress.total ? Math.min(100, (100 * progress.got) / progress.total) + "%" : "50%";
    $("figure").textContent = grouped(progress.got) + " of " + grouped(Math.max(progress.total, progress.got)) + " bytes";
  }
  // the bar is drawn once a display frame at most: the download comes in
  // many small parts, and drawing each one kept the page from its work
  function count(bytes) {
    progress.got += bytes;
    if (!progress.shown) {
      progress.shown = true;
      requestAnimationFrame(showProgress);
    }
  }
  async function fetchStartFile(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(name + ": " + response.status);
    progress.total += Number(response.headers.get("Content-Length")) || 0;
    return response;
  }
  async function readData() {
    const reader = (await fetchStartFile("data.dat")).body.getReader();
    const parts = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      got += value.length;
      count(value.length);
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const p of parts) { bytes.set(p, at); at += p.length; }
    return bytes;
  }
  const mark = (what) => (value) => { hook.readyAt[what] = performance.now(); return value; };
  const dataBytes = readData().then(mark("data.dat"));
  // compiled while it downloads (off the page's own thread) when the server
  // names it as WebAssembly; its bytes are counted once it is whole
  const program = fetchStartFile("velmora.wasm").then((r) => {
    const size = Number(r.headers.get("Content-Length")) || 0;
    const compiled = WebAssembly.compileStreaming && /^application\/wasm/.test(r.headers.get("Content-Type") || "")
      ? WebAssembly.compileStreaming(r) : r.arrayBuffer().then((b) => WebAssembly.compile(b));
    return compiled.then((m) => { count(size); return m; });
  }).then(mark("compiled"));
  const late = readLateList().then(mark("late-files.txt"));
  // a key script (?keys=NAME, beside the page) plays along with the keyboard
  const keyScript = params.get("keys")
    ? fetch(params.get("keys")).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null) : Promise.resolve(null);

  // ---- the sounds, after the start: the game has a handle for each from its
  // Loading step on, and a sound that comes late joins where it would be ----
  async function readLateList() {
    try {
      const response = await fetch("late-files.txt");
      if (!response.ok) throw new Error(String(response.status));
      return (await response.text()).split("\n").filter((l) => l && l[0] !== "#").map((l) => l.split(" ")[0]);
    } catch (e) {
      say("The list of sounds could not be downloaded (late-files.txt: " + e.message + "): the game plays without them.");
      return [];
    }
  }
  let lateList = [];
  function handOver(path, bytes) {
    if (hook.ended !== null) return;
    const at = Module.ccall("web_sound_room", "number", ["number"], [bytes.length]);
    if (!at) { say("No memory for " + path + ": the game plays on without it."); return; }
    Module.HEAPU8.set(bytes, at);
    Module.ccall("web_sound_arrived", "number", ["string"], [path]);
    hook.arrived[path] = hook.frame;
  }
  async function fetchLate(path) {
    try {
      const response = await fetch(path);
      if (!response.ok) throw new Error(String(response.status));
      handOver(path, new Uint8Array(await response.arrayBuffer()));
    } catch (e) {
      say("A sound could not be downloaded (" + path + ": " + e.message + "): the game plays on without it.");
    }
  }
  // the effects together (they are small), then the music one piece at a
  // time in its order, so music 0 is whole as soon as it can be
  async function fetchLateFiles() {
    const effects = lateList.filter((p) => !/\/bgm\//i.test(p)), music = lateList.filter((p) => /\/bgm\//i.test(p));
    await Promise.all(effects.map(fetchLate));
    for (const path of music) await fetchLate(path);
  }

  let runtimeReady;
  const runtime = new Promise((resolve) => (runtimeReady = resolve));
  function cannotStart(why) {
    $("figure").textContent = "The game could not be downloaded (" + why + ").";
  }
  window.Module = {
    page,
    print: printed,
    printErr: (line) => console.warn(line),
    arguments: [],
    onRuntimeInitialized: () => runtimeReady(mark("runtime")()),
    // the program compiled above, given the game's imports
    instantiateWasm(imports, receive) {
      program.then((compiled) => WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled)))
        .catch((e) => cannotStart(e && e.message));
      return {};
    },
  };

  async function start() {
    prepareAudio();
    const storage = openStorage().then(async (db) => {
      database = db;
      if (!db) refused("no IndexedDB");
      else hook.storage = "open";
      return readStored();
    }).then(mark("storage"));
    let data;
    try {
      data = await dataBytes;
    } catch (e) {
      cannotStart(e.message);
      return;
    }
    const script = await keyScript;
    const files = await storage;
    lateList = await late;
    hook.lateFiles = lateList.length;
    await runtime;
    FS.mkdir(FOLDER);
    FS.writeFile(FOLDER + "/data.dat", data);
    for (const name of Object.keys(files)) FS.writeFile(FOLDER + "/" + name, new Uint8Array(files[name]));
    if (script) { FS.writeFile(FOLDER + "/page.keys", new Uint8Array(script)); page.keyScript = true; }
    FS.chdir(FOLDER);
    for (const name of KEPT_FILES) {
      try { const f = FS.stat(FOLDER + "/" + name); stored[name] = f.size + "/" + f.mtime.getTime() + "/" + f.ino; } catch (e) {}
    }
    // the sounds that follow have their handles from their Loading steps on
    for (const path of lateList) Module.ccall("web_sound_follows", null, ["string"], [path]);
    $("progress").style.display = "none";
    canvas.focus();
    hook.startedAt = performance.now();
    Module.callMain([]);
  }

  start();
})();
