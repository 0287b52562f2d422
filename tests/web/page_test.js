'use strict';
// The browser version, played in headless Chromium. On a desktop-sized page: the title
// matches the simulator's title frame turned back, its prompt blinks, the ranking comes
// back from IndexedDB, focus loss pauses, sound waits for the first key, Z starts a run
// and the stage appears, the arrow keys are turned with the picture, a lost run's ranking
// survives a reload and asks once for lasting storage, the help line never covers the
// picture, and the manifest and its icons load. On an emulated phone: the picture is
// upright at the largest whole device-pixel scale, every bar button is a finger's 44 x 44,
// a tap starts a run, drags steer each
// way without scrolling or zooming, a second finger launches, and the pause button and
// the notice's tap pause and resume. A gamepad faked after load starts a run and steers.
// Stage links play their stage as the simulator does, with the help line and no warning
// of a picture still to come; the editor, in the page's own words, is worked by mouse on a
// desktop page and by touch alone on a phone, plays, saves to IndexedDB, downloads and
// opens files. Offline, a reload still shows the title. On Fast 4G, offline with the
// server stopped, and with two copies on one origin: page_network.js. The browser
// reports no error on the way.
// Usage: node page_test.js --url URL --sim SIM --root REPO --work DIR --shots DIR [--only network]
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const network = require('./page_network.js');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];

const GAME_W = 480;
const GAME_H = 272;
// The title's blinking prompt (game pixels): shown or not depending on the tick.
const PROMPT = { x: 64, y: 43, w: 16, h: 185 };
// The marks the title draws over its picture beside the places that keep a run (game
// pixels): past the ranking's digits, the five places' marks together.
const RUN_MARKS = { x: 144, y: 210, w: 112, h: 13 };
const FIXTURE_RANKING = [500, 400, 300, 200, 100];
const START_MASK = 16;  // BTN_1, the simulator's Z
// A tenth of a percent of the frame may differ by more than the tolerance: the browser
// blends and scales pictures with its own rounding.
const TOLERANCE = 8;
const MAX_OFF_SHARE = 0.001;

const failures = [];
function check(what, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  if (!ok) failures.push(what);
}

// A data folder for the simulator holding the given ranking; everything else is the
// repository's own files.
function simDataDir(name, ranking) {
  const dir = path.join(args.work, name);
  fs.mkdirSync(path.join(dir, 'data'), { recursive: true });
  for (const file of fs.readdirSync(path.join(args.root, 'data'))) {
    if (file !== 'hiscore.dat') fs.symlinkSync(path.join(args.root, 'data', file), path.join(dir, 'data', file));
  }
  fs.symlinkSync(path.join(args.root, 'ending01.png'), path.join(dir, 'ending01.png'));
  fs.writeFileSync(path.join(dir, 'data', 'hiscore.dat'), ranking.map((n) => `${n}\n`).join(''));
  return dir;
}

// The simulator's screen after the given tick of a script, as a data URL. prepare, when
// given, changes the data folder first (its files are links to the repository's own:
// replace one, never write through it).
function simFrame(name, ranking, script, tick, extra = [], prepare = null) {
  const dir = simDataDir(name, ranking);
  if (prepare) prepare(dir);
  const input = path.join(dir, 'input.txt');
  fs.writeFileSync(input, script);
  const shot = path.join(dir, 'frame.bmp');
  execFileSync(args.sim, ['--data', dir, '--input', input, '--ticks', `${tick}`, '--shot', `${tick}:${shot}`]
    .concat(extra), { stdio: 'ignore' });
  return 'data:image/bmp;base64,' + fs.readFileSync(shot).toString('base64');
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  fs.mkdirSync(args.shots, { recursive: true });
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(args.work, 'profile'),
    // Sound must wait for a key, as in a browser a player opens.
    args: ['--no-sandbox', '--autoplay-policy=user-gesture-required', '--mute-audio'],
  });
  try {
    await run(browser);
  } finally {
    await browser.close();
  }
  if (failures.length > 0) {
    console.log(`${failures.length} check(s) failed: ${failures.join('; ')}`);
    process.exit(1);
  }
  console.log('all checks passed');
}

// What every page of the test needs: the game's ticks, shots turned back into game
// pixels, comparisons with the simulator, and the problems the browser reports.
function pageTools(page) {
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });

  const ticks = () => page.evaluate(() => (window.Module && Module.zelqTicks) || 0);
  const waitTicks = async (count, timeout = 20000) => {
    const target = (await ticks()) + count;
    await page.waitForFunction((t) => window.Module && Module.zelqTicks >= t, { timeout }, target);
  };
  const waitTitle = (tick = 10) =>
    page.waitForFunction((t) => window.Module && Module.zelqTicks >= t, { timeout: 30000 }, tick);
  // A key held for a few ticks: a press and release within one tick is not seen by the
  // game (its input keeps only what is held when a tick polls).
  const tap = async (key) => {
    await page.keyboard.down(key);
    await waitTicks(3);
    await page.keyboard.up(key);
  };
  // Where the page shows the picture, in device pixels, as it told the game.
  const layout = () => page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { scale: +c.dataset.scale, left: +c.dataset.left, top: +c.dataset.top, ratio: devicePixelRatio };
  });
  // A picture as game pixels, 3 bytes (RGB) each: a page shot turned back, each game
  // pixel sampled at the centre of its square of device pixels; a simulator frame read
  // as it is (no layout).
  const gamePixels = (url, at) => page.evaluate(async (url, at, W, H) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const src = ctx.getImageData(0, 0, img.width, img.height).data;
    const out = [];
    for (let gy = 0; gy < H; ++gy) {
      for (let gx = 0; gx < W; ++gx) {
        // Turned a quarter turn counterclockwise: game x runs up the page, game y right.
        const half = at ? Math.floor(at.scale / 2) : 0;
        const [px, py] = at ? [at.left + gy * at.scale + half, at.top + (W - 1 - gx) * at.scale + half] : [gx, gy];
        const i = (py * img.width + px) * 4;
        out.push(src[i], src[i + 1], src[i + 2]);
      }
    }
    return out;
  }, url, at, GAME_W, GAME_H);
  // The game's frame as the player sees it, in game pixels; the page shot is kept.
  const shoot = async (name) => {
    const at = await layout();
    const png = await page.screenshot();
    fs.writeFileSync(path.join(args.shots, name + '.png'), png);
    return gamePixels('data:image/png;base64,' + png.toString('base64'), at);
  };
  // Passes when no more than a tenth of a percent of the game pixels outside the mask
  // differ by more than the tolerance in any channel.
  // mask: a game rectangle left out, or a list of them.
  const matches = async (what, frame, referenceUrl, mask) => {
    const masks = mask ? [].concat(mask) : [];
    const ref = await gamePixels(referenceUrl, null);
    let off = 0, counted = 0, worst = 0;
    for (let gy = 0; gy < GAME_H; ++gy) {
      for (let gx = 0; gx < GAME_W; ++gx) {
        if (masks.some((m) => gx >= m.x && gx < m.x + m.w && gy >= m.y && gy < m.y + m.h)) continue;
        const i = (gy * GAME_W + gx) * 3;
        let d = 0;
        for (let k = 0; k < 3; ++k) d = Math.max(d, Math.abs(frame[i + k] - ref[i + k]));
        worst = Math.max(worst, d);
        if (d > TOLERANCE) ++off;
        ++counted;
      }
    }
    check(what, off <= counted * MAX_OFF_SHARE,
      `${off} of ${counted} pixels off by more than ${TOLERANCE}, largest difference ${worst}`);
  };
  // The ranking the page's game reads now.
  const pageRanking = async () => (await page.evaluate(() => FS.readFile('/data/hiscore.dat', { encoding: 'utf8' })))
    .trim().split(/\s+/).map(Number);
  // The help line and the page's buttons lie beside the picture, never over it, and the
  // help line is shown whole.
  const clearOfPicture = (what) => page.evaluate(() => {
    const c = document.getElementById('canvas').getBoundingClientRect();
    const over = [];
    const help = document.getElementById('help');
    if (help.scrollHeight > help.clientHeight + 1) over.push(`the help line is cut (${help.scrollHeight} of ${help.clientHeight} px)`);
    for (const el of document.querySelectorAll('#help, #controls button')) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      if (r.left < c.right && r.right > c.left && r.top < c.bottom && r.bottom > c.top) {
        over.push(`${el.id || el.textContent} (${r.top.toFixed(0)}..${r.bottom.toFixed(0)} over ${c.top.toFixed(0)}..${c.bottom.toFixed(0)})`);
      }
    }
    return over;
  }).then((over) => check(what, over.length === 0, over.join(', ')));
  return { problems, ticks, waitTicks, waitTitle, tap, layout, gamePixels, shoot, matches, pageRanking, clearOfPicture };
}

// The paddle's centre along the game's y axis: the bright cyan of its bar in the game
// columns it stands in.
function paddleY(frame) {
  let sum = 0, n = 0;
  for (let gx = 14; gx < 26; ++gx) {
    for (let gy = 0; gy < GAME_H; ++gy) {
      const i = (gy * GAME_W + gx) * 3;
      if (frame[i] < 160 && frame[i + 1] > 200 && frame[i + 2] > 200) { sum += gy; ++n; }
    }
  }
  return n > 0 ? sum / n : -1;
}

// How many game pixels of two frames differ by more than the tolerance.
function framesDiffer(a, b) {
  let off = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2])) > TOLERANCE) ++off;
  }
  return off;
}

// The bar's buttons shown smaller than a finger's 44 x 44 page pixels, with their sizes.
const smallBarButtons = (page) => page.evaluate(() => [...document.querySelectorAll('#controls button')]
  .filter((b) => b.getClientRects().length > 0).map((b) => [b.textContent, b.getBoundingClientRect()])
  .filter(([, r]) => r.width < 44 || r.height < 44)
  .map(([label, r]) => `${label} ${r.width.toFixed(0)} x ${r.height.toFixed(0)}`));

// The editor's lines of text as its letters (data/editor00.png, src/flow/editor_text.h)
// draw them: line n runs down the frame from (463 - 9 n, 10), a character a cell of 9 x 7
// frame pixels, the letters' cells stacked down the picture in EDITOR_CHARS order. Returns
// how many of the letters' inked pixels the shot frame shows otherwise.
const EDITOR_CHARS = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?-.,:'/><*";
async function editorTextOff(page, frame, lines) {
  const font = await page.evaluate(async () => {
    const bitmap = await createImageBitmap(new Blob([FS.readFile('/data/editor00.png')], { type: 'image/png' }));
    const c = document.createElement('canvas');
    c.width = bitmap.width;
    c.height = bitmap.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, data: Array.from(ctx.getImageData(0, 0, bitmap.width, bitmap.height).data) };
  });
  let off = 0, inked = 0;
  lines.forEach((line, n) => {
    [...line].forEach((ch, at) => {
      const cell = EDITOR_CHARS.indexOf(ch);
      for (let dy = 0; dy < 7; ++dy) {
        for (let dx = 0; dx < 9; ++dx) {
          const f = ((cell * 7 + dy) * font.width + dx) * 4;
          if (font.data[f + 3] !== 255) continue;
          ++inked;
          const i = ((10 + 7 * at + dy) * GAME_W + 463 - 9 * n + dx) * 3;
          for (let k = 0; k < 3; ++k) {
            if (Math.abs(frame[i + k] - font.data[f + k]) > TOLERANCE) { ++off; break; }
          }
        }
      }
    });
  });
  return { off, inked };
}

async function run(browser) {
  // --only network: the network and offline checks alone (page_network.js).
  if (args.only === 'network') {
    await network(browser, { args, check, pageTools, simFrame, sleep });
    return;
  }
  const page = await browser.newPage();
  // 800 x 1000 fits the turned picture at scale 2 (544 x 960).
  await page.setViewport({ width: 800, height: 1000, deviceScaleFactor: 1 });
  const t = pageTools(page);
  const { ticks, waitTicks, tap, shoot, matches } = t;

  // First visit: a fresh browser profile, nothing saved yet.
  const opened = Date.now();
  await page.goto(args.url);
  await t.waitTitle(3);
  console.log(`info: title drawn ${Date.now() - opened} ms after opening the page (first visit)`);
  const sizes = await page.evaluate(() => performance.getEntriesByType('resource')
    .concat(performance.getEntriesByType('navigation')).reduce((sum, e) => sum + e.transferSize, 0));
  console.log(`info: ${(sizes / 1048576).toFixed(2)} MiB downloaded`);
  check('sound is not opened before the first key or click',
    await page.evaluate(() => typeof SDL === 'undefined' || !SDL.audioContext));
  check('the page is laid out at scale 2 and keeps the help line and buttons off the picture',
    (await t.layout()).scale === 2, JSON.stringify(await t.layout()));
  await t.clearOfPicture('at 800 x 1000 the help line and buttons do not cover the picture');
  check('a desktop page names the keys', (await page.$eval('#help', (e) => e.textContent)).includes('Space'));

  // The manifest makes the page installable: it parses and its icons are there, at
  // their sizes, one of them maskable.
  const manifest = await page.evaluate(async () => {
    const text = await (await fetch('manifest.webmanifest')).text();
    const m = JSON.parse(text);
    const icons = [];
    for (const icon of m.icons) {
      const img = new Image();
      img.src = icon.src;
      await img.decode();
      icons.push({ sizes: icon.sizes, purpose: icon.purpose || 'any', got: `${img.naturalWidth}x${img.naturalHeight}` });
    }
    return { display: m.display, orientation: m.orientation, icons };
  });
  check('the manifest parses and its icons load at 192 and 512, one maskable',
    ['standalone', 'fullscreen'].includes(manifest.display) && manifest.orientation === 'portrait' &&
    manifest.icons.every((i) => i.sizes === i.got) && manifest.icons.some((i) => i.got === '192x192') &&
    manifest.icons.some((i) => i.got === '512x512') && manifest.icons.some((i) => i.purpose.includes('maskable')),
    JSON.stringify(manifest));

  // An earlier visit's ranking, as the page keeps it, comes back on the next visit.
  await page.evaluate(async (ranking) => {
    FS.writeFile('/saved/hiscore.dat', ranking.map((n) => `${n}\n`).join(''));
    await new Promise((resolve, reject) => FS.syncfs(false, (e) => (e ? reject(e) : resolve())));
  }, FIXTURE_RANKING);
  // The offline copy is in place before the reload (the repeat visit).
  await page.evaluate(() => navigator.serviceWorker.ready);
  const repeated = Date.now();
  await page.reload();
  await t.waitTitle(3);
  console.log(`info: title drawn ${Date.now() - repeated} ms after reloading (repeat visit)`);
  await t.waitTitle(10);
  check('the repeat visit is served by the offline copy',
    await page.evaluate(() => !!navigator.serviceWorker.controller));
  const title = await shoot('title');
  await matches('title matches the simulator\'s title frame, turned back, outside the prompt',
    title, simFrame('sim-title', FIXTURE_RANKING, '', 10), PROMPT);

  // The prompt blinks on the page too: frames that did not change are not drawn again,
  // and the screen is cleared before each frame, so a hidden prompt must leave the
  // picture behind it, not the last frame that showed it. Every shot shows one of the
  // simulator's two prompt pictures, and a second of shots shows both.
  const promptOff = (frame, ref) => {
    let off = 0;
    for (let gy = PROMPT.y; gy < PROMPT.y + PROMPT.h; ++gy) {
      for (let gx = PROMPT.x; gx < PROMPT.x + PROMPT.w; ++gx) {
        const i = (gy * GAME_W + gx) * 3;
        for (let k = 0; k < 3; ++k) if (Math.abs(frame[i + k] - ref[i + k]) > TOLERANCE) { ++off; break; }
      }
    }
    return off;
  };
  const promptShownUrl = simFrame('sim-prompt-shown', FIXTURE_RANKING, '', 10);
  const promptHiddenUrl = simFrame('sim-prompt-hidden', FIXTURE_RANKING, '', 40);
  const promptShown = await t.gamePixels(promptShownUrl, null);
  const promptHidden = await t.gamePixels(promptHiddenUrl, null);
  const seen = new Set();
  for (let i = 0; i < 10; ++i) {
    const frame = await shoot('title-blink');
    const shown = promptOff(frame, promptShown), hidden = promptOff(frame, promptHidden);
    seen.add(shown <= hidden ? 'shown' : 'hidden');
    if (Math.min(shown, hidden) > PROMPT.w * PROMPT.h * MAX_OFF_SHARE * 10) seen.add('neither');
    await sleep(150);
  }
  check('the title prompt blinks: shown, then hidden down to the picture behind it',
    seen.has('shown') && seen.has('hidden') && !seen.has('neither') &&
    promptOff(promptShown, promptHidden) > PROMPT.w * PROMPT.h / 4, [...seen].join(', '));

  // The settled title costs the page one timer wake-up a tick and nothing between: its
  // blinks are drawn from the timer, the screen's refresh is never asked for, and no
  // frame is called that runs no tick.
  const wakes = await page.evaluate(async () => {
    const counts = { frames: 0, refreshes: 0 };
    const frame = Module._zelq_frame, refresh = window.requestAnimationFrame;
    Module._zelq_frame = (game) => { counts.frames++; return frame(game); };
    window.requestAnimationFrame = (f) => { counts.refreshes++; return refresh.call(window, f); };
    const ticks = Module.zelqTicks;
    await new Promise((resolve) => setTimeout(resolve, 1500));
    Module._zelq_frame = frame;
    window.requestAnimationFrame = refresh;
    return Object.assign(counts, { ticks: Module.zelqTicks - ticks });
  });
  check('the settled title wakes the page once a tick at most, by a timer', wakes.ticks >= 30 &&
    wakes.frames <= wakes.ticks + 1 && wakes.refreshes === 0, JSON.stringify(wakes));

  // Focus loss pauses the game; focus back goes on without catching up.
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  const pausedAt = await ticks();
  await sleep(400);
  check('focus loss pauses the game', (await ticks()) === pausedAt &&
    await page.evaluate(() => document.body.classList.contains('paused')));
  // On focus the clock starts afresh: the next frame runs the ticks of its own time
  // only, where catching up the pause would run the most a frame may (four).
  const resumed = await page.evaluate(async () => {
    const ticks = Module.zelqTicks;
    const start = performance.now();
    window.dispatchEvent(new Event('focus'));
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    return { ran: Module.zelqTicks - ticks, ms: performance.now() - start };
  });
  check('focus back goes on without catching up the pause', resumed.ran <= Math.floor(resumed.ms / 16) + 1,
    `${resumed.ran} ticks in the first ${resumed.ms.toFixed(0)} ms`);
  await waitTicks(3);

  // Z starts a run: sound opens with the key, and the stage appears. Before the first
  // launch the stage screen stands still from about 170 ticks after Z on.
  await tap('z');
  await waitTicks(257);
  const stage = await shoot('stage');
  await matches('Z starts a run and stage 1 appears as in the simulator', stage,
    simFrame('sim-stage', FIXTURE_RANKING, `9 0\n1 ${START_MASK}\n`, 10 + 250));
  check('sound is running after the first key', await page.evaluate(
    () => typeof SDL !== 'undefined' && !!SDL.audioContext && SDL.audioContext.state === 'running'));

  // Upright: Left moves the paddle up the game's screen (left on the page), Right down.
  const before = paddleY(stage);
  await page.keyboard.down('ArrowLeft');
  await waitTicks(20);
  await page.keyboard.up('ArrowLeft');
  await waitTicks(2);
  const afterLeft = paddleY(await shoot('paddle-left'));
  await page.keyboard.down('ArrowRight');
  await waitTicks(40);
  await page.keyboard.up('ArrowRight');
  await waitTicks(2);
  const afterRight = paddleY(await shoot('paddle-right'));
  check('Left arrow moves the paddle up the game screen, Right arrow down',
    before > 0 && afterLeft > 0 && afterRight > 0 && afterLeft < before - 5 && afterRight > afterLeft + 10,
    `paddle centre ${before.toFixed(1)} -> ${afterLeft.toFixed(1)} -> ${afterRight.toFixed(1)}`);

  // Lose the run: launch every ball and let it go. The save is stored when the
  // page reports it.
  const deadline = Date.now() + 120000;
  while (!(await page.evaluate(() => Module.zelqSaves >= 1))) {
    if (Date.now() > deadline) break;
    await tap('z');
    await sleep(250);
  }
  check('the lost run was saved and stored', await page.evaluate(() => Module.zelqSaves >= 1));
  check('a ranking with a new entry asks once for lasting storage',
    await page.evaluate(() => Module.zelqPersistAsked === true));

  await page.reload();
  await t.waitTitle(10);
  const ranking = await t.pageRanking();
  const score = ranking.find((n) => !FIXTURE_RANKING.includes(n));
  const expected = FIXTURE_RANKING.concat([score]).sort((a, b) => b - a).slice(0, 5);
  check('the reloaded page has the ranking with the lost run entered',
    ranking.length === 5 && score > 0 && JSON.stringify(ranking) === JSON.stringify(expected), ranking.join(' '));
  await matches('the reloaded title shows that ranking', await shoot('title-after-run'),
    simFrame('sim-title-after', ranking, '', 10), [PROMPT, RUN_MARKS]);

  // M and the mute button in the bar mute and unmute, and the choice is there at the next
  // visit.
  const soundKept = () => page.evaluate(() => window.localStorage.getItem('zelq-block-sound') || '');
  await tap('m');
  await waitTicks(3);
  check('M mutes and the page keeps it', await page.evaluate(() => Module.zelqMuted === true) &&
    (await soundKept()).includes('mute yes'), await soundKept());
  check('the mute button is in the bar below the picture',
    await page.evaluate(() => document.getElementById('mute').parentElement.id === 'controls'));
  await page.click('#mute');
  await waitTicks(3);
  check('the mute button unmutes', await page.evaluate(() => Module.zelqMuted === false) &&
    (await soundKept()).includes('mute no'), await soundKept());
  await page.click('#mute');
  await waitTicks(3);
  await page.reload();
  await t.waitTitle(10);
  check('the next visit starts muted', await page.evaluate(() => Module.zelqMuted === true &&
    document.getElementById('mute').textContent === 'Sound on'));
  // Sound on again for the pages that follow, which share this page's storage.
  await page.click('#mute');
  await waitTicks(3);
  check('the mute button turns the sound on again', await page.evaluate(() => Module.zelqMuted === false));

  // Offline: the network gone, a reload still shows the title, from the offline copy.
  await page.setOfflineMode(true);
  const offline = Date.now();
  await page.reload();
  await t.waitTitle(3);
  console.log(`info: title drawn ${Date.now() - offline} ms after reloading offline`);
  await t.waitTitle(10);
  await matches('offline, a reload shows the title', await shoot('title-offline'),
    simFrame('sim-title-offline', ranking, '', 10), [PROMPT, RUN_MARKS]);
  await page.setOfflineMode(false);

  // The two-line key hint of a narrower window stays below the picture.
  await page.setViewport({ width: 600, height: 1000, deviceScaleFactor: 1 });
  await sleep(100);
  await t.clearOfPicture('at 600 x 1000 the help line and buttons do not cover the picture');
  check('no error in the browser console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();

  await phone(browser);
  await network(browser, { args, check, pageTools, simFrame, sleep });
  await gamepad(browser);
  await stageLinks(browser);
  await stageEditing(browser);
}

// A phone held upright: 390 x 844 page pixels at 3 device pixels each, touch only; its
// page, the page's tools, and fingers as the browser gets them (every finger down is
// listed in each event).
async function phonePage(browser) {
  const page = await browser.newPage();
  await page.emulate({
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36',
  });
  const client = await page.createCDPSession();
  const fingers = async (type, points) => {
    await client.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
  };
  return { page, t: pageTools(page), client, fingers };
}

async function phone(browser) {
  const { page, t, fingers } = await phonePage(browser);
  await page.goto(args.url);
  await t.waitTitle(10);
  const at = await t.layout();
  // 1170 device pixels across allow scale 4 (1088 of them); the page's height allows more.
  check('on a phone the picture is upright at scale 4 in device pixels, centred across',
    at.scale === 4 && at.ratio === 3 && Math.abs(at.left + 272 * 4 / 2 - 1170 / 2) <= 1, JSON.stringify(at));
  const box = await (await page.$('#canvas')).boundingBox();
  check('the canvas stands upright: taller than wide', box.height > box.width &&
    Math.abs(box.width * 3 - 272 * 4) < 1 && Math.abs(box.height * 3 - 480 * 4) < 1,
    `${box.width.toFixed(1)} x ${box.height.toFixed(1)} page pixels`);
  await t.clearOfPicture('on a phone the help line and buttons do not cover the picture');
  const small = await smallBarButtons(page);
  check('on a phone every button in the bar is at least 44 x 44', small.length === 0, small.join(', '));
  check('a phone is offered the editor', (await page.$('#zelq-edit')) !== null);
  check('a phone\'s help line names touch', (await page.$eval('#help', (e) => e.textContent)).includes('finger'));
  const ranking = await t.pageRanking();
  await t.matches('on a phone the title matches the simulator\'s', await t.shoot('phone-title'),
    simFrame('sim-phone-title', ranking, '', 10), [PROMPT, RUN_MARKS]);

  // Page pixels of a frame y along the track, and of the margin below the picture.
  const trackX = (frameY) => (at.left + frameY * at.scale + at.scale / 2) / at.ratio;
  const belowY = (at.top + GAME_W * at.scale) / at.ratio + 30;
  const still = () => page.evaluate(() => ({ scrollY: window.scrollY, zoom: window.visualViewport.scale }));
  const before = await still();

  // A tap in the margin below the picture starts a run.
  await page.touchscreen.tap(trackX(136), belowY);
  await t.waitTicks(257);
  await t.matches('a tap starts a run and stage 1 appears as in the simulator', await t.shoot('phone-stage'),
    simFrame('sim-phone-stage', ranking, `9 0\n1 ${START_MASK}\n`, 10 + 250));
  check('sound is running after the first touch', await page.evaluate(
    () => typeof SDL !== 'undefined' && !!SDL.audioContext && SDL.audioContext.state === 'running'));

  // A finger held toward each end of the track, below the picture, draws the paddle
  // there; the page neither scrolls nor zooms.
  const start = paddleY(await t.shoot('phone-drag-start'));
  await fingers('touchStart', [[trackX(136), belowY]]);
  await fingers('touchMove', [[trackX(120), belowY + 10]]);
  await fingers('touchMove', [[trackX(20), belowY + 20]]);
  await t.waitTicks(60);
  const up = paddleY(await t.shoot('phone-drag-up'));
  await fingers('touchMove', [[trackX(250), belowY + 20]]);
  await t.waitTicks(60);
  const down = paddleY(await t.shoot('phone-drag-down'));
  await fingers('touchEnd', []);
  check('a drag toward either end of the track moves the paddle that way',
    start > 0 && up > 0 && down > 0 && up < start - 20 && down > up + 60,
    `paddle centre ${start.toFixed(1)} -> ${up.toFixed(1)} -> ${down.toFixed(1)}`);
  const after = await still();
  check('drags neither scroll nor zoom the page', JSON.stringify(before) === JSON.stringify(after),
    `${JSON.stringify(before)} -> ${JSON.stringify(after)}`);

  // A finger resting on the paddle holds it still; a second finger's tap launches.
  await t.waitTicks(5);
  const resting = paddleY(await t.shoot('phone-rest'));
  await fingers('touchStart', [[trackX(Math.round(resting)), belowY]]);
  await t.waitTicks(30);
  const held = await t.shoot('phone-held');
  await t.waitTicks(30);
  const stillHeld = await t.shoot('phone-held-later');
  await fingers('touchStart', [[trackX(Math.round(resting)), belowY], [trackX(200), belowY]]);
  await fingers('touchMove', [[trackX(Math.round(resting)), belowY]]);
  await t.waitTicks(30);
  const launched = await t.shoot('phone-launched');
  await fingers('touchEnd', []);
  check('a finger held on the paddle changes nothing; a second finger\'s tap launches a ball',
    framesDiffer(held, stillHeld) === 0 && framesDiffer(stillHeld, launched) > 20,
    `${framesDiffer(held, stillHeld)} pixels changed while held, ${framesDiffer(stillHeld, launched)} after the second finger`);

  // The pause button stops the game; one tap on the notice goes on, and that tap is
  // not a game button.
  const button = await (await page.$('#pause-button')).boundingBox();
  await page.touchscreen.tap(button.x + button.width / 2, button.y + button.height / 2);
  const pausedAt = await t.ticks();
  await sleep(300);
  check('the pause button pauses the game', (await t.ticks()) === pausedAt &&
    await page.evaluate(() => document.body.classList.contains('paused')));
  const notice = await (await page.$('#paused')).boundingBox();
  await page.touchscreen.tap(notice.x + notice.width / 2, notice.y + notice.height / 2);
  await t.waitTicks(5);
  check('a tap on the notice goes on', !(await page.evaluate(() => document.body.classList.contains('paused'))));
  check('no error in the phone\'s console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();
}

// A gamepad the page first sees after it has loaded, behind an empty slot, as browsers
// show one once its first button is pressed.
async function gamepad(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 1000, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(() => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
    const pad = { id: 'Test pad (STANDARD GAMEPAD)', index: 1, mapping: 'standard', connected: true,
      timestamp: 1, buttons, axes: [0, 0, 0, 0] };
    let slots = [null, null, null, null];
    navigator.getGamepads = () => slots;
    window.zelqTestPad = {
      plug() {
        slots = [null, pad, null, null];
        window.dispatchEvent(new Event('gamepadconnected'));
      },
      button(i, down) {
        buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
        pad.timestamp += 1;
      },
      stick(x) {
        pad.axes = [x, 0, 0, 0];
        pad.timestamp += 1;
      },
    };
  });
  const t = pageTools(page);
  await page.goto(args.url);
  await t.waitTitle(10);
  const ranking = await t.pageRanking();
  await page.evaluate(() => window.zelqTestPad.plug());
  await page.evaluate(() => window.zelqTestPad.button(0, true));
  await t.waitTicks(3);
  await page.evaluate(() => window.zelqTestPad.button(0, false));
  await t.waitTicks(257);
  await t.matches('a gamepad plugged in after load starts a run with its first button', await t.shoot('pad-stage'),
    simFrame('sim-pad-stage', ranking, `9 0\n1 ${START_MASK}\n`, 10 + 250));
  const start = paddleY(await t.shoot('pad-start'));
  await page.evaluate(() => window.zelqTestPad.button(14, true));  // d-pad left
  await t.waitTicks(20);
  await page.evaluate(() => window.zelqTestPad.button(14, false));
  await t.waitTicks(2);
  const left = paddleY(await t.shoot('pad-left'));
  await page.evaluate(() => window.zelqTestPad.stick(1));
  await t.waitTicks(40);
  await page.evaluate(() => window.zelqTestPad.stick(0));
  await t.waitTicks(2);
  const right = paddleY(await t.shoot('pad-right'));
  check('the d-pad\'s left and the stick\'s right steer the upright paddle up and down the game screen',
    start > 0 && left > 0 && right > 0 && left < start - 5 && right > left + 10,
    `paddle centre ${start.toFixed(1)} -> ${left.toFixed(1)} -> ${right.toFixed(1)}`);
  check('no error in the gamepad page\'s console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();
}

// Stage links and the editor: a link plays its stage, the editor's controls sit in the
// bar, Share gives the edited stage's link, a broken link says why.
async function stageLinks(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 1000, deviceScaleFactor: 1 });
  const t = pageTools(page);
  const { tap, waitTicks, shoot, matches } = t;
  // A stage link opens straight into its stage, as the simulator plays the same code.
  // Before the first launch the stage stands still once its start banner has gone.
  const opens = async (link, code, name) => {
    await page.goto('about:blank');
    await page.goto(link);
    await t.waitTitle(200);
    await matches(`${name}: the link opens stage ${code} as the simulator plays it`, await shoot(name),
      simFrame('sim-' + name, FIXTURE_RANKING, '', 200, ['--play-code', code]));
  };
  const CODE = '1.22.333.4444';
  const warnings = [];
  page.on('console', (m) => { if (m.type() === 'warning' || m.type() === 'warn') warnings.push(m.text()); });
  await opens(args.url + '#stage=' + CODE, CODE, 'stage-link');
  const help = await page.evaluate(() => ({ text: document.getElementById('help').textContent,
    shown: getComputedStyle(document.getElementById('help')).visibility === 'visible', playing }));
  check('a stage link, its run under way, shows the help line with the keys',
    help.playing && help.shown && help.text.startsWith('Left/Right steer, Z or Space launches'), JSON.stringify(help));
  const notFound = warnings.filter((w) => w.includes('Cannot find preloaded'));
  check('a stage link starts without a warning about a picture still on its way', notFound.length === 0,
    notFound.join(' | '));
  check('the link\'s stage is played without its own ranking being saved',
    await page.evaluate(() => !(Module.zelqSaves >= 1)));
  check('a linked stage offers Edit in the bar, before the page\'s own buttons', await page.evaluate(() =>
    document.querySelector('#controls > button').id === 'zelq-edit'));

  // The editor on that stage: 5 puts kind 5 under the cursor (the top right cell), and
  // Share gives the link of the stage as it is now, which opens it.
  await page.goto('about:blank');
  await page.goto(args.url + '#edit=' + CODE);
  await t.waitTitle(10);
  const controls = await page.$$eval('#controls button', (all) => all
    .filter((b) => b.getClientRects().length > 0).map((b) => b.textContent));
  check('the editor\'s controls are in the bar, the page\'s own last (no Pause)',
    JSON.stringify(controls.slice(0, 8)) === JSON.stringify(['Play', 'Undo', 'Redo', 'Save', 'Share', 'Download', 'Open', 'Close']) &&
    controls.slice(8).every((label) => ['Full screen', 'Sharp', 'Mute'].includes(label)), controls.join(', '));
  await t.clearOfPicture('at 800 x 1000 the editor\'s controls do not cover the picture');
  await tap('5');
  await waitTicks(3);
  await page.click('#zelq-share');
  const shared = await page.$eval('#zelq-stage-share', (e) => e.value);
  const edited = '5.22.333.4444';
  check('Share gives the link of the edited stage', shared === args.url + '#stage=' + edited, shared);

  // The mouse edits as on the desktop: a click places the current kind, the right button
  // clears, a drag paints along a line.
  const at = await t.layout();
  const cell = (column, c) => pagePoint(at, 408 - 16 * column, 8 + 32 * c + 16);
  const code = () => page.evaluate(() => Module.zelqEditorCode);
  await page.mouse.click(...cell(5, 0));
  await waitTicks(3);
  await page.mouse.click(...cell(0, 0), { button: 'right' });
  await waitTicks(3);
  await page.mouse.move(...cell(6, 0));
  await page.mouse.down();
  for (let c = 1; c <= 3; ++c) await page.mouse.move(...cell(6, c), { steps: 4 });
  await page.mouse.up();
  await waitTicks(3);
  const mouseEdited = '.22.333.4444..5.5555';
  check('a click places, a right click clears, a drag paints', (await code()) === mouseEdited, await code());
  // Leaving with changes not saved asks first.
  let asked = 0;
  page.on('dialog', async (dialog) => {
    if (dialog.type() === 'beforeunload') ++asked;
    await dialog.accept();
  });
  if (shared.includes('#stage=')) await opens(shared, edited, 'shared-link');
  check('leaving the editor with unsaved changes asks first', asked === 1, `${asked} question(s)`);

  // A broken link says why on the page, and the game's own title comes up.
  await page.goto('about:blank');
  await page.goto(args.url + '#stage=1x');
  await t.waitTitle(10);
  const said = await page.$eval('#status', (e) => e.textContent);
  check('a broken stage link says why', said.includes('does not work') && said.includes("'x'"), said);
  check('no error in the stage pages\' console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();
}

// The page pixels of a frame point in the upright picture laid out at `at`.
function pagePoint(at, fx, fy) {
  return [(at.left + fy * at.scale + at.scale / 2) / at.ratio, (at.top + (GAME_W - 1 - fx) * at.scale + at.scale / 2) / at.ratio];
}

// The editor on a phone, by touch alone: taps pick a kind and place it, a drag paints,
// a long press clears; the buttons undo, redo, play the stage (it looks as the simulator
// plays its code) and stop; Save keeps it in IndexedDB across a reload; Download gives
// the layout file; Open shows a picked file over it, which Undo takes back; Close warns
// once about unsaved changes, then leaves.
async function stageEditing(browser) {
  const { page, t, client, fingers } = await phonePage(browser);
  const { waitTicks, shoot, matches } = t;
  const questions = [];
  page.on('dialog', async (dialog) => {
    questions.push(dialog.type());
    await dialog.accept();
  });
  await page.goto(args.url + '#edit');
  await t.waitTitle(10);
  await t.clearOfPicture('on a phone the editor\'s controls do not cover the picture');
  const fits = await page.evaluate(() => [...document.querySelectorAll('#controls button')]
    .filter((b) => b.getClientRects().length > 0).every((b) => {
      const r = b.getBoundingClientRect();
      return r.left >= 0 && r.right <= window.innerWidth + 0.5 && r.bottom <= window.innerHeight + 0.5;
    }));
  check('on a phone every one of the editor\'s controls is on the screen', fits);
  const small = await smallBarButtons(page);
  check('on a phone every one of the editor\'s buttons is at least 44 x 44', small.length === 0, small.join(', '));
  // The page's own words over a stage no Save has made yet: no file name, no key.
  const wording = ['YOUR STAGE  KIND 1', 'NEW STAGE: SAVE KEEPS IT IN THIS', 'BROWSER'];
  const written = await editorTextOff(page, await shoot('edit-new-stage'), wording);
  check('a new stage in the page\'s editor says: ' + wording.join(' / '), written.off <= written.inked * MAX_OFF_SHARE * 10,
    `${written.off} of ${written.inked} inked pixels differ`);
  const at = await t.layout();
  const cell = (column, c) => pagePoint(at, 408 - 16 * column, 8 + 32 * c + 16);
  const palette = (kind) => kind <= 5 ? pagePoint(at, 24, 72 + 32 * (kind - 1)) : pagePoint(at, 8, 88 + 32 * (kind - 6));
  const code = () => page.evaluate(() => Module.zelqEditorCode);
  const fingerTap = async (point) => {
    await fingers('touchStart', [point]);
    await waitTicks(2);
    await fingers('touchEnd', []);
    await waitTicks(3);
  };
  const press = async (id) => {
    const box = await (await page.$(id)).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await waitTicks(3);
  };

  const steps = [
    ['a tap on the palette picks kind 3 and a tap on a cell places it', async () => {
      await fingerTap(palette(3));
      await fingerTap(cell(0, 0));
    }, '3'],
    ['a drag paints every cell it passes', async () => {
      await fingers('touchStart', [cell(1, 2)]);
      for (let c = 3; c <= 5; ++c) {
        await fingers('touchMove', [cell(1, c)]);
        await waitTicks(1);
      }
      await fingers('touchEnd', []);
      await waitTicks(3);
    }, '3.003333'],
    ['a long press clears', async () => {
      await fingers('touchStart', [cell(0, 0)]);
      await sleep(800);
      await fingers('touchEnd', []);
      await waitTicks(3);
    }, '.003333'],
    ['another kind from the palette\'s second row', async () => {
      await fingerTap(palette(7));
      await fingerTap(cell(2, 1));
    }, '.003333.07'],
    ['Undo takes the last change back', () => press('#zelq-undo'), '.003333'],
    ['Redo puts it again', () => press('#zelq-redo'), '.003333.07'],
  ];
  for (const [what, act, want] of steps) {
    await act();
    const got = await code();
    check('editing by touch: ' + what, got === want, got);
  }
  const made = '.003333.07';

  // Play shows the stage as the simulator plays its code; Stop comes back to the editor.
  await press('#zelq-play');
  check('Play becomes Stop while the stage plays', (await page.$eval('#zelq-play', (b) => b.textContent)) === 'Stop');
  await waitTicks(250);
  await matches('the stage made by touch plays as the simulator plays its code', await shoot('edit-touch-play'),
    simFrame('sim-edit-touch-play', FIXTURE_RANKING, '', 250, ['--play-code', made]));
  await press('#zelq-play');
  check('Stop comes back to the editor', (await page.$eval('#zelq-play', (b) => b.textContent)) === 'Play' &&
    (await code()) === made);

  // Save keeps the stage in the browser: a reload opens it again, nothing unsaved.
  await press('#zelq-save');
  await page.waitForFunction(() => Module.zelqStageSaves >= 1, { timeout: 10000 });
  await page.reload();
  await t.waitTitle(10);
  check('a saved stage comes back after a reload', (await code()) === made &&
    (await page.evaluate(() => Module.zelqEditorUnsaved)) === false, await code());

  // Download gives the layout file: 24 lines of 8 characters.
  const downloads = path.join(args.work, 'downloads');
  fs.mkdirSync(downloads, { recursive: true });
  await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await press('#zelq-download');
  const file = path.join(downloads, 'stage.dat');
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await sleep(100);
  const lines = Array.from({ length: 24 }, () => '00000000');
  lines[1] = '00333300';
  lines[2] = '07000000';
  const downloaded = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '(no file)';
  check('Download gives the stage as a layout file', downloaded === lines.join('\n') + '\n', JSON.stringify(downloaded));

  // Open shows a picked file over the stage as one change; Undo takes it back.
  const picked = path.join(args.work, 'picked.dat');
  fs.writeFileSync(picked, '9\n09\n');
  await (await page.$('input[type=file]')).uploadFile(picked);
  await page.waitForFunction(() => Module.zelqEditorCode === '9.09', { timeout: 10000 }).catch(() => {});
  check('Open shows the picked file, unsaved', (await code()) === '9.09' &&
    (await page.evaluate(() => Module.zelqEditorUnsaved)) === true, await code());
  await press('#zelq-undo');
  check('Undo brings back the stage the file was shown over', (await code()) === made, await code());
  await press('#zelq-redo');

  // Close with unsaved changes only warns; the second Close leaves for the game.
  await press('#zelq-close');
  await waitTicks(5);
  check('the first Close with unsaved changes stays in the editor', (await page.evaluate(() => location.hash)) === '#edit');
  await Promise.all([page.waitForNavigation({ timeout: 10000 }), press('#zelq-close')]).catch(() => {});
  await t.waitTitle(10);
  check('the second Close leaves the editor for the game', (await page.evaluate(() => location.hash)) === '' &&
    (await page.$('#zelq-edit')) !== null);
  check('a saved stage and a Close that was warned leave without a question', questions.length === 0, questions.join(', '));
  check('no error in the editing page\'s console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();
}

// The page's other tests (page_rules_test.js) drive their own pages with these tools.
module.exports = { args, check, failures, simFrame, sleep, pageTools, paddleY, framesDiffer, phonePage, pagePoint, RUN_MARKS };

if (require.main === module) {
  main().catch((e) => {
    console.log('FAIL ' + (e && e.stack ? e.stack : e));
    process.exit(1);
  });
}
