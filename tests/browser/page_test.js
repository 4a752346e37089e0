// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless Chromium, served on loopback: real key events play a
// free battle to a placed stone, and the frame the canvas shows is held and
// compared pixel for pixel with the native runner replaying the page's own
// record of its keys; the sounds that follow the start all come, and Web
// Audio pulls the game's sound; a file the game saves
// in one page load is there in the next; a browser that refuses storage
// plays on; Quit on the Title ends the page with a way to start again.
//
//   node page_test.js PAGE_FOLDER NATIVE_RUNNER [CHROMIUM]
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const puppeteer = require("puppeteer-core");
const { readPng } = require("./png_read");
const { serve } = require("./static_server");

const [pageFolder, nativeRunner, chromium = "/usr/bin/chromium"] = process.argv.slice(2);
if (!pageFolder || !nativeRunner) {
  console.error("usage: node page_test.js PAGE_FOLDER NATIVE_RUNNER [CHROMIUM]");
  process.exit(2);
}
// generous limits: the machine may be busy with other builds and tests
const LONG = 240000;


let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok " : "FAILED ") + what);
  if (!ok) failures++;
}

async function launch(profile) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    protocolTimeout: 2 * LONG,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

const frameOf = (page) => page.evaluate(() => window.velmora.frame);
async function waitForFrame(page, frame) {
  await page.waitForFunction((n) => window.velmora && window.velmora.frame >= n, { timeout: LONG, polling: 50 }, frame);
}
async function press(page, code, pause = 80) {
  await page.keyboard.down(code);
  await new Promise((r) => setTimeout(r, pause));
  await page.keyboard.up(code);
}

// Held at a frame: the canvas's pixels, and the page's record of its keys.
async function holdAndRead(page, frame) {
  await page.evaluate((n) => window.velmora.holdAtFrame(n), frame);
  await page.waitForFunction(() => window.velmora.heldAt > 0, { timeout: LONG, polling: 50 });
  return page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const pixels = canvas.getContext("2d").getImageData(0, 0, 640, 480).data;
    return { frame: window.velmora.heldAt, keys: window.velmora.keys, pixels: Array.from(pixels) };
  });
}

// The native runner replays the page's keys: its picture of that frame and its trace.
// A fresh page has the assists on (no assists.dat), as the runner's --assists.
// The runner plays the whole data set beside it (the page's data.dat holds
// all but the sounds, which the page gets afterwards), or else the page's.
function replayNatively(folder, held) {
  const whole = path.join(path.dirname(nativeRunner), "data.dat");
  fs.copyFileSync(fs.existsSync(whole) ? whole : path.join(pageFolder, "data.dat"), path.join(folder, "data.dat"));
  fs.writeFileSync(path.join(folder, "page.keys"), held.keys.join("\n") + "\n");
  execFileSync(nativeRunner, ["--assists", "--dir", folder, "--keys", path.join(folder, "page.keys"), "--frames", String(held.frame),
                              "--trace", path.join(folder, "trace.jsonl"),
                              "--shot", held.frame + ":" + path.join(folder, "native.png")], { stdio: "inherit" });
  const trace = fs.readFileSync(path.join(folder, "trace.jsonl"), "utf8").trim().split("\n").map((l) => JSON.parse(l));
  return { picture: readPng(path.join(folder, "native.png")), trace };
}

function firstDifferentPixel(native, pixels) {
  for (let p = 0; p < 640 * 480; p++) {
    const [r, g, b] = native.rgb(p);
    if (r !== pixels[4 * p] || g !== pixels[4 * p + 1] || b !== pixels[4 * p + 2]) return p;
  }
  return -1;
}

async function playsAFreeBattle(url, scratch) {
  const browser = await launch(fs.mkdtempSync(path.join(scratch, "profile-")));
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await waitForFrame(page, 262);   // the Title takes keys once its fade is in
    await press(page, "ArrowDown");   // Free Battle
    await press(page, "KeyZ");
    check(await page.evaluate(() => window.scrollY === 0), "keys never scroll the page");
    // Z through the set-up until the match is on the board (a key held down
    // counts once: each press is let go for some frames), then Ctrl ends the
    // player's turn on a stone, pressed a few times in case the match came late
    const start = await frameOf(page);
    while ((await frameOf(page)) < start + 600) {
      await press(page, "KeyZ", 50);
      await new Promise((r) => setTimeout(r, 150));
    }
    for (let i = 0; i < 4; i++) {
      await press(page, "ControlLeft", 50);
      await new Promise((r) => setTimeout(r, 700));
    }
    const after = await frameOf(page);
    await waitForFrame(page, after + 120);
    const pulled = await page.evaluate(() => window.velmora.soundPulled);
    check(pulled > 0, "Web Audio pulls the game's sound after the first key (" + pulled + " samples)");
    // every sound that follows the start comes, music 0 among them
    await page.waitForFunction(() => window.velmora.lateFiles > 0 &&
                               Object.keys(window.velmora.arrived).length === window.velmora.lateFiles, { timeout: LONG, polling: 100 });
    const arrived = await page.evaluate(() => window.velmora.arrived);
    check("data/bgm/bgm0.ogg" in arrived, "the sounds that follow the start came (" + Object.keys(arrived).length +
          "; music 0 at frame " + arrived["data/bgm/bgm0.ogg"] + ")");
    const held = await holdAndRead(page, (await frameOf(page)) + 20);
    const native = replayNatively(scratch, held);
    const last = native.trace[native.trace.length - 1];
    const stones = (last.board || []).filter((owner) => owner >= 0).length;
    check(last.frame === held.frame, "the native replay reaches the held frame " + held.frame);
    check(last.human_count >= 1 && stones > 4, "the keys played a free battle to a placed stone (" + stones + " stones)");
    const differs = firstDifferentPixel(native.picture, held.pixels);
    if (differs >= 0) {
      // kept for a look: the page's picture beside the native one and the keys
      const shown = await page.evaluate(() => document.getElementById("screen").toDataURL("image/png"));
      const kept = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-page-differs-"));
      fs.writeFileSync(path.join(kept, "page.png"), Buffer.from(shown.split(",")[1], "base64"));
      for (const f of ["native.png", "page.keys", "trace.jsonl"]) fs.copyFileSync(path.join(scratch, f), path.join(kept, f));
      console.log("the pictures and keys are kept in " + kept);
    }
    check(differs < 0, "the canvas at frame " + held.frame + " is the native runner's picture" +
          (differs < 0 ? "" : " (first difference at pixel " + (differs % 640) + ", " + Math.floor(differs / 640) + ")"));
  } finally {
    await browser.close();
  }
}

async function savesStayAcrossLoads(url, scratch) {
  const browser = await launch(fs.mkdtempSync(path.join(scratch, "profile-")));
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await waitForFrame(page, 262);
    await press(page, "Tab");   // the assists off: assists.dat is written at once
    await page.waitForFunction(() => window.velmora.storage === "stored", { timeout: LONG, polling: 50 });
    const written = await page.evaluate(() => Array.from(FS.readFile("/velmora/assists.dat")));
    await page.reload();
    await waitForFrame(page, 10);
    const read = await page.evaluate(() => { try { return Array.from(FS.readFile("/velmora/assists.dat")); } catch (e) { return null; } });
    check(read !== null && JSON.stringify(read) === JSON.stringify(written), "a file saved in one page load is there in the next");
    // import: a file of another size is refused in one line; a 64-byte save.dat is taken whole
    const wrong = path.join(scratch, "notes.txt"), save = path.join(scratch, "save.dat");
    fs.writeFileSync(wrong, "not a save");
    fs.writeFileSync(save, Buffer.from(Array.from({ length: 64 }, (_, i) => i)));
    const importFile = async (file) => {
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: LONG }), page.click("#import")]);
      await chooser.accept([file]);
    };
    await importFile(wrong);
    await page.waitForFunction(() => /^Not imported/.test(document.getElementById("line").textContent), { timeout: LONG });
    // the page starts again with it: the reload is awaited from before the file is given
    await Promise.all([page.waitForNavigation({ timeout: LONG }), importFile(save)]);
    await waitForFrame(page, 10);
    const imported = await page.evaluate(() => { try { return Array.from(FS.readFile("/velmora/save.dat")); } catch (e) { return null; } });
    check(imported !== null && imported.length === 64 && imported.every((b, i) => b === i),
          "an imported save.dat is the game's save after the page starts again");
  } finally {
    await browser.close();
  }
}

async function refusedStoragePlaysOn(url, scratch) {
  const browser = await launch(fs.mkdtempSync(path.join(scratch, "profile-")));
  try {
    const page = await browser.newPage();
    await page.goto(url + "?storage=refused");
    await waitForFrame(page, 262);
    const line = await page.evaluate(() => document.getElementById("line").textContent);
    check(/keeps no saves/.test(line), "a refused storage is said in one line: " + line);
    await press(page, "Tab");
    // the game plays on: a wait that found no new frames would fail the test
    await waitForFrame(page, (await frameOf(page)) + 30);
    // Quit on the Title: Esc moves to it, Z leaves
    await press(page, "Escape");
    await press(page, "KeyZ");
    await page.waitForFunction(() => window.velmora.ended !== null, { timeout: LONG, polling: 50 });
    const shown = await page.evaluate(() => getComputedStyle(document.getElementById("ended")).display !== "none" &&
                                      document.getElementById("again") !== null);
    check(shown, "Quit on the Title ends the game with a page that offers to start again");
  } finally {
    await browser.close();
  }
}

(async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-page-"));
  const server = await serve(pageFolder);
  const url = "http://127.0.0.1:" + server.address().port + "/";
  try {
    await playsAFreeBattle(url, scratch);
    await savesStayAcrossLoads(url, scratch);
    await refusedStoragePlaysOn(url, scratch);
  } catch (e) {
    check(false, "the page test ran through: " + (e && e.stack ? e.stack : e));
  } finally {
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  process.exit(failures ? 1 : 0);
})();
