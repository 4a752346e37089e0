// SPDX-License-Identifier: GPL-3.0-or-later
// The page's timings in headless Chromium, served from loopback: over a few
// openings of the page, how soon the first Loading frame shows and how many
// bytes were fetched by then (and what: each file with its size and when it
// was whole, and when each thing the start waits for was ready); then over
// two scripted runs (story chapter 1 with its talk, a four-computer battle to
// its end; the key scripts of tests/same_game) the frame at which each sound
// that follows the start came, how long Loading took, and the frame times
// after Loading, with the slowest frames of the game's own work by number.
//
//   node tools/bench/web_page.js [PAGE_FOLDER] [CHROMIUM]     (default build-web/web)
//
// A benchmark, not a test: it prints what it measured, and exits 1 only when
// the page could not be run.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const source = path.join(__dirname, "..", "..");
const puppeteer = require(path.join(source, "tests", "browser", "node_modules", "puppeteer-core"));
const { serve } = require(path.join(source, "tests", "browser", "static_server"));

const pageFolder = process.argv[2] || path.join(source, "build-web", "web");
const chromium = process.argv[3] || "/usr/bin/chromium";
const scripts = path.join(source, "tests", "same_game");
const RUNS = [
  { name: "story chapter 1", keys: "story.keys", frames: 10722 },
  { name: "four-computer battle", keys: "battle.keys", frames: 17000 },
];
const LOADING_FRAMES = 186;
const OPENINGS = 3;


// The frames whose own work took longest: "frame N: T ms", frame numbers as the game counts them.
function slowest(workTimes, first, count) {
  return workTimes.map((t, i) => [t, i + 1]).slice(first - 1).sort((a, b) => b[0] - a[0]).slice(0, count)
    .map(([t, frame]) => `${frame}: ${t.toFixed(1)}`).join(", ");
}

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `${sorted.length} frames: median ${at(0.5).toFixed(1)} ms, 99% ${at(0.99).toFixed(1)} ms, ` +
         `longest ${sorted[sorted.length - 1].toFixed(1)} ms, over 33 ms: ${sorted.filter((t) => t > 33).length}`;
}

(async () => {
  // the key scripts are served beside the page, under keys/
  const server = await serve(pageFolder, (name) => (name.startsWith("/keys/") ? path.join(scripts, path.basename(name)) : null));
  const base = "http://127.0.0.1:" + server.address().port + "/";
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-bench-"));
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, userDataDir: profile, protocolTimeout: 30 * 60 * 1000,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  let status = 0;
  try {
    // The first second: the page opened a few times in the one browser, the
    // first time on its fresh profile (no storage yet, nothing cached, no
    // sound set up), as a player's first visit, then as later ones.
    for (let opening = 1; opening <= OPENINGS; opening++) {
      const page = await browser.newPage();
      await page.goto(base + "?measure");
      await page.waitForFunction(() => window.velmora && window.velmora.frame >= 1, { timeout: 120000, polling: 20 });
      const seen = await page.evaluate(() => ({
        startedAt: window.velmora.startedAt, firstFrameAt: window.velmora.firstFrameAt,
        readyAt: window.velmora.readyAt, firstFrameBytes: window.velmora.firstFrameBytes,
        files: performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
          .filter((r) => r.responseEnd <= window.velmora.firstFrameAt)
          .map((r) => ({ name: new URL(r.name).pathname.replace(/^.*\//, "") || "index.html", bytes: r.transferSize || r.encodedBodySize || 0,
                         start: r.startTime, end: r.responseEnd })) }));
      console.log(`opening ${opening}${opening === 1 ? " (a fresh browser profile)" : ""}: first Loading frame at ` +
                  `${seen.firstFrameAt.toFixed(0)} ms, ${(seen.firstFrameBytes / 1e6).toFixed(2)} MB fetched by then; ` +
                  `the game started at ${seen.startedAt.toFixed(0)} ms`);
      console.log("  ready: " + Object.entries(seen.readyAt).sort((x, y) => x[1] - y[1])
        .map(([what, at]) => `${what} ${at.toFixed(0)}`).join(", ") + " ms");
      console.log("  fetched: " + seen.files.map((f) =>
        `${f.name} ${(f.bytes / 1e3).toFixed(0)} kB ${f.start.toFixed(0)}-${f.end.toFixed(0)} ms`).join(", "));
      await page.close();
    }
    for (const run of RUNS) {
      const page = await browser.newPage();
      await page.goto(base + "?measure&keys=keys/" + run.keys);
      // a run may end the game itself (Quit on the Title) before its last frame
      await page.waitForFunction((n) => window.velmora && (window.velmora.frame >= n || window.velmora.ended !== null),
                                 { timeout: run.frames * 100, polling: 1000 }, run.frames);
      const seen = await page.evaluate(() => ({
        audioMadeIn: window.velmora.audioMadeIn, arrived: window.velmora.arrived,
        frameTimes: window.velmora.frameTimes, workTimes: window.velmora.workTimes }));
      console.log(`${run.name}:`);
      const arrived = Object.entries(seen.arrived);
      const music = arrived.filter(([p]) => /\/bgm\//.test(p));
      console.log(`  sounds that follow: ${arrived.length} came, the last at frame ${Math.max(0, ...arrived.map(([, f]) => f))}; ` +
                  "music at frames " + music.map(([p, f]) => `${p.replace(/^.*\//, "")} ${f}`).join(", ") +
                  `; making the audio context held the page ${seen.audioMadeIn.toFixed(0)} ms`);
      // frameTimes[i] is from frame i+1 to frame i+2
      const loading = seen.frameTimes.slice(0, LOADING_FRAMES - 1);
      console.log(`  Loading: frames 1 to ${LOADING_FRAMES} took ${loading.reduce((x, y) => x + y, 0).toFixed(0)} ms ` +
                  `(${((LOADING_FRAMES - 1) * 1000 / 60).toFixed(0)} at 60 a second), the longest from frame to frame ` +
                  `${Math.max(...loading).toFixed(1)} ms; the game's work at most ${Math.max(...seen.workTimes.slice(0, LOADING_FRAMES)).toFixed(1)} ms`);
      console.log("  from frame to frame after Loading: " + summary(seen.frameTimes.slice(LOADING_FRAMES - 1)));
      console.log("  the game's work per frame after Loading: " + summary(seen.workTimes.slice(LOADING_FRAMES)));
      console.log("  the slowest work after Loading, frame: ms: " + slowest(seen.workTimes, LOADING_FRAMES + 1, 12));
      await page.close();
    }
  } catch (e) {
    console.error("velmora page benchmark: " + (e && e.message));
    status = 1;
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.exit(status);
})();
