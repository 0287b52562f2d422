'use strict';
// The browser version, played in headless Chromium: the title matches the simulator's
// title frame turned back, its prompt blinks, the ranking comes back from IndexedDB, focus loss pauses,
// sound waits for the first key, Z starts a run and the stage appears, the arrow keys
// are turned with the picture, a lost run's ranking survives a reload, and the browser
// reports no error on the way.
// Usage: node page_test.js --url URL --sim SIM --root REPO --work DIR --shots DIR
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];

const GAME_W = 480;
const GAME_H = 272;
// The title's blinking prompt (game pixels): shown or not depending on the tick.
const PROMPT = { x: 64, y: 43, w: 16, h: 185 };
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

// The simulator's screen after the given tick of a script, as a data URL.
function simFrame(name, ranking, script, tick) {
  const dir = simDataDir(name, ranking);
  const input = path.join(dir, 'input.txt');
  fs.writeFileSync(input, script);
  const shot = path.join(dir, 'frame.bmp');
  execFileSync(args.sim, ['--data', dir, '--input', input, '--ticks', `${tick}`, '--shot', `${tick}:${shot}`],
    { stdio: 'ignore' });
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

async function run(browser) {
  const page = await browser.newPage();
  // 800 x 1000 fits the turned picture at scale 2 (544 x 960).
  await page.setViewport({ width: 800, height: 1000, deviceScaleFactor: 1 });
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });

  const ticks = () => page.evaluate(() => (window.Module && Module.zelqTicks) || 0);
  const waitTicks = async (count, timeout = 20000) => {
    const target = (await ticks()) + count;
    await page.waitForFunction((t) => Module.zelqTicks >= t, { timeout }, target);
  };
  // A key held for a few ticks: a press and release within one tick is not seen by the
  // game (its input keeps only what is held when a tick polls).
  const tap = async (key) => {
    await page.keyboard.down(key);
    await waitTicks(3);
    await page.keyboard.up(key);
  };
  // A picture as game pixels, 3 bytes (RGB) each: a page shot turned back, each game
  // pixel sampled at the centre of its square; a simulator frame read as it is.
  const gamePixels = (url, turnedAt) => page.evaluate(async (url, scale, W, H) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const src = ctx.getImageData(0, 0, img.width, img.height).data;
    const half = Math.floor(scale / 2);
    const out = [];
    for (let gy = 0; gy < H; ++gy) {
      for (let gx = 0; gx < W; ++gx) {
        // Turned a quarter turn counterclockwise: game x runs up the page, game y right.
        const [px, py] = scale > 0 ? [gy * scale + half, (W - 1 - gx) * scale + half] : [gx, gy];
        const i = (py * img.width + px) * 4;
        out.push(src[i], src[i + 1], src[i + 2]);
      }
    }
    return out;
  }, url, turnedAt, GAME_W, GAME_H);
  // The game's frame as the player sees it, in game pixels; the page shot is kept.
  const shoot = async (name) => {
    const box = await (await page.$('#canvas')).boundingBox();
    const scale = Math.round(box.width / GAME_H);
    const clip = { x: Math.round(box.x), y: Math.round(box.y), width: GAME_H * scale, height: GAME_W * scale };
    const png = await page.screenshot({ clip });
    fs.writeFileSync(path.join(args.shots, name + '.png'), png);
    return gamePixels('data:image/png;base64,' + png.toString('base64'), scale);
  };
  // Passes when no more than a tenth of a percent of the game pixels outside the mask
  // differ by more than the tolerance in any channel.
  const matches = async (what, frame, referenceUrl, mask) => {
    const ref = await gamePixels(referenceUrl, 0);
    let off = 0, counted = 0, worst = 0;
    for (let gy = 0; gy < GAME_H; ++gy) {
      for (let gx = 0; gx < GAME_W; ++gx) {
        if (mask && gx >= mask.x && gx < mask.x + mask.w && gy >= mask.y && gy < mask.y + mask.h) continue;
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
  // The paddle's centre along the game's y axis: the bright cyan of its bar in the
  // game columns it stands in.
  const paddleY = (frame) => {
    let sum = 0, n = 0;
    for (let gx = 14; gx < 26; ++gx) {
      for (let gy = 0; gy < GAME_H; ++gy) {
        const i = (gy * GAME_W + gx) * 3;
        if (frame[i] < 160 && frame[i + 1] > 200 && frame[i + 2] > 200) { sum += gy; ++n; }
      }
    }
    return n > 0 ? sum / n : -1;
  };

  // First visit: a fresh browser profile, nothing saved yet.
  const opened = Date.now();
  await page.goto(args.url);
  await page.waitForFunction(() => window.Module && Module.zelqTicks >= 3, { timeout: 30000 });
  console.log(`info: title drawn ${Date.now() - opened} ms after opening the page (first visit)`);
  const sizes = await page.evaluate(() => performance.getEntriesByType('resource')
    .concat(performance.getEntriesByType('navigation')).reduce((sum, e) => sum + e.transferSize, 0));
  console.log(`info: ${(sizes / 1048576).toFixed(2)} MiB downloaded`);
  check('sound is not opened before the first key or click',
    await page.evaluate(() => typeof SDL === 'undefined' || !SDL.audioContext));

  // An earlier visit's ranking, as the page keeps it, comes back on the next visit.
  await page.evaluate(async (ranking) => {
    FS.writeFile('/saved/hiscore.dat', ranking.map((n) => `${n}\n`).join(''));
    await new Promise((resolve, reject) => FS.syncfs(false, (e) => (e ? reject(e) : resolve())));
  }, FIXTURE_RANKING);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.zelqTicks >= 10, { timeout: 30000 });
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
  const promptShown = await gamePixels(simFrame('sim-prompt-shown', FIXTURE_RANKING, '', 10), 0);
  const promptHidden = await gamePixels(simFrame('sim-prompt-hidden', FIXTURE_RANKING, '', 40), 0);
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

  await page.reload();
  await page.waitForFunction(() => window.Module && Module.zelqTicks >= 10, { timeout: 30000 });
  const kept = await page.evaluate(() => FS.readFile('/data/hiscore.dat', { encoding: 'utf8' }));
  const ranking = kept.trim().split(/\s+/).map(Number);
  const score = ranking.find((n) => !FIXTURE_RANKING.includes(n));
  const expected = FIXTURE_RANKING.concat([score]).sort((a, b) => b - a).slice(0, 5);
  check('the reloaded page has the ranking with the lost run entered',
    ranking.length === 5 && score > 0 && JSON.stringify(ranking) === JSON.stringify(expected), kept.trim().replace(/\n/g, ' '));
  await matches('the reloaded title shows that ranking', await shoot('title-after-run'),
    simFrame('sim-title-after', ranking, '', 10), PROMPT);

  // M and the mute button mute and unmute, and the choice is there at the next visit.
  const soundKept = () => page.evaluate(() => window.localStorage.getItem('zelq-block-sound') || '');
  await tap('m');
  await waitTicks(3);
  check('M mutes and the page keeps it', await page.evaluate(() => Module.zelqMuted === true) &&
    (await soundKept()).includes('mute yes'), await soundKept());
  await page.click('#mute');
  await waitTicks(3);
  check('the mute button unmutes', await page.evaluate(() => Module.zelqMuted === false) &&
    (await soundKept()).includes('mute no'), await soundKept());
  await page.click('#mute');
  await waitTicks(3);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.zelqTicks >= 10, { timeout: 30000 });
  check('the next visit starts muted', await page.evaluate(() => Module.zelqMuted === true &&
    document.getElementById('mute').textContent === 'Sound on'));

  check('no error in the browser console', problems.length === 0, problems.join(' | '));
}

main().catch((e) => {
  console.log('FAIL ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
