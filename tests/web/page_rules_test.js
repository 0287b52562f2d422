'use strict';
// The page's rules at its edges, in headless Chromium: a Save that IndexedDB refuses is
// not called saved, and two saves never copy to IndexedDB at once; Open reads a file's
// bytes as the desktop does; a start that could not read IndexedDB back deletes nothing
// there, nor does one tab's copy undo another tab's Save; a malformed stage link says why
// and the page goes on; Edit on a linked stage edits that stage; at a device-pixel ratio
// of 5 and in a wide desktop window the mouse lands on the cell it is over; a wide window
// fills its room unless whole pixels are asked for; P pauses and plays on, the first frame
// after a resume catches nothing of the pause up, and a volume
// key's notice shows while paused; editing never pauses, and Close ends a paused Play at
// once; a phone's tap may wander 5 page pixels. Watch lists the run a played game kept, which
// downloads as a file the desktop's simulator verifies, plays as the simulator replays it
// at x1 and at x8, steps one tick while paused, starts again, ends back at the list over
// the title, refuses a bad file, and takes taps on its speed buttons on a phone. The
// title's demo plays after 20 s of quiet title. A run paused and played on by Space or
// by a click after a focus loss is kept and replays to its score; two tabs saving runs
// into one ranking keep each other's entries and runs.
// Usage: node page_rules_test.js --url URL --sim SIM --root REPO --work DIR --shots DIR
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { args, check, failures, simFrame, sleep, pageTools, paddleY, framesDiffer, phonePage, pagePoint, RUN_MARKS } =
  require('./page_test.js');

const GAME_W = 480;
const FIXTURE_RANKING = [500, 400, 300, 200, 100];
// The title's blinking prompt, and the replay's marker past the score's digits, in game
// pixels.
const PROMPT = { x: 64, y: 43, w: 16, h: 185 };
const MARKER = { x: 456, y: 186, w: 16, h: 64 };

async function main() {
  fs.mkdirSync(args.shots, { recursive: true });
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(args.work, 'profile-rules'),
    args: ['--no-sandbox', '--autoplay-policy=user-gesture-required', '--mute-audio'],
  });
  try {
    const only = process.env.ZELQ_WEB_ONLY;  // some parts by name, while working on them
    for (const part of [storage, unreadStorage, twoTabs, openBytes, links, scales, pauseKey, pausedNotice, editorPause, tapSlop, watching, resumedRuns, twoTabRankings]) {
      if (!only || only.split(',').includes(part.name)) await part(browser);
    }
  } finally {
    await browser.close();
  }
  if (failures.length > 0) {
    console.log(`${failures.length} check(s) failed: ${failures.join('; ')}`);
    process.exit(1);
  }
  console.log('all checks passed');
}

async function desktopPage(browser, viewport = { width: 800, height: 1000, deviceScaleFactor: 1 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  return { page, t: pageTools(page) };
}

// The cell of the editor's field at column c (0 the right-hand one) and cell j, as
// frame points.
const cellPoint = (at, column, c) => pagePoint(at, 408 - 16 * column, 8 + 32 * c + 16);
const code = (page) => page.evaluate(() => Module.zelqEditorCode);
// A stage code as 24 lines of 8 cells.
function cells(text) {
  const lines = text.split('.').map((l) => l.padEnd(8, '0'));
  while (lines.length < 24) lines.push('00000000');
  return lines;
}

// A fresh page on the editor (prepared first where asked), kind `key` placed and saved;
// the page once that save has ended.
async function placeAndSave(browser, key, prepare) {
  const { page, t } = await desktopPage(browser);
  if (prepare) await page.evaluateOnNewDocument(prepare);
  await page.goto(args.url + '#edit');
  await t.waitTitle(10);
  await t.tap(key);
  await t.waitTicks(3);
  await page.click('#zelq-save');
  await page.waitForFunction(() => Module.zelqStageKept !== 0, { timeout: 10000 }).catch(() => {});
  await t.waitTicks(3);
  return page;
}

// A Save is SAVED only once IndexedDB has it. With the store full the stage stays
// unsaved, says why, leaving asks first, and a reload shows the stage kept before.
// Saves made together are copied one after the other.
async function storage(browser) {
  const { page, t } = await desktopPage(browser);
  const questions = [];
  page.on('dialog', async (dialog) => {
    questions.push(dialog.type());
    await dialog.accept();
  });
  await page.goto(args.url + '#edit');
  await t.waitTitle(10);
  // Count the copies to IndexedDB under way at once.
  await page.evaluate(() => {
    const syncfs = FS.syncfs;
    window.zelqTestSyncs = { now: 0, most: 0 };
    FS.syncfs = function (populate, done) {
      const counts = window.zelqTestSyncs;
      counts.now += 1;
      counts.most = Math.max(counts.most, counts.now);
      return syncfs.call(FS, populate, function (error) {
        counts.now -= 1;
        done(error);
      });
    };
  });
  await t.tap('3');
  await t.waitTicks(3);
  const kept = await code(page);
  // Three saves in one tick: one copy at a time, and the last one's outcome counts.
  await page.evaluate(() => {
    for (let i = 0; i < 3; ++i) Module._zelq_editor_button(Module.zelqGame, 3);
  });
  await page.waitForFunction(() => Module.zelqStageSaves >= 1 && window.zelqTestSyncs.now === 0, { timeout: 10000 })
    .catch(() => {});
  const syncs = await page.evaluate(() => window.zelqTestSyncs);
  check('saves made together copy to IndexedDB one at a time', syncs.most === 1, JSON.stringify(syncs));
  // The editor hears of the copy's end on its next tick: wait for that tick, not a time.
  await page.waitForFunction(() => Module.zelqEditorUnsaved === false, { timeout: 10000 }).catch(() => {});
  check('a save IndexedDB took is saved', (await page.evaluate(() => Module.zelqEditorUnsaved)) === false);

  // The store refuses every write from now on.
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = function () { throw new DOMException('the test filled it', 'QuotaExceededError'); };
  });
  await t.tap('5');
  await t.waitTicks(3);
  const refused = await code(page);
  await page.click('#zelq-save');
  await page.waitForFunction(() => Module.zelqStageKept !== 0, { timeout: 10000 }).catch(() => {});
  await t.waitTicks(3);
  const after = await page.evaluate(() => ({ unsaved: Module.zelqEditorUnsaved, why: Module.zelqStageWhy }));
  check('a Save IndexedDB refuses keeps the unsaved mark and says why',
    refused !== kept && after.unsaved === true && after.why === 'THE BROWSER STORAGE IS FULL', JSON.stringify(after));
  await page.reload();
  await t.waitTitle(10);
  check('leaving with the refused save asks first', questions.length === 1, questions.join(', '));
  check('after a reload the stage kept before is back', (await code(page)) === kept, `${await code(page)}, kept ${kept}`);
  check('no error in the storage page\'s console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();

  // Where IndexedDB refuses to open (a private window) nothing is saved either.
  const bare = await desktopPage(browser);
  await bare.page.evaluateOnNewDocument(() => {
    IDBFactory.prototype.open = function () { throw new DOMException('a private window', 'InvalidStateError'); };
  });
  await bare.page.goto(args.url + '#edit');
  await bare.t.waitTitle(10);
  await bare.t.tap('7');
  await bare.t.waitTicks(3);
  await bare.page.click('#zelq-save');
  await bare.t.waitTicks(5);
  const bareAfter = await bare.page.evaluate(() => ({ unsaved: Module.zelqEditorUnsaved, kept: Module.zelqStageKept }));
  check('where IndexedDB cannot open, a Save is not called saved', bareAfter.unsaved === true && bareAfter.kept === -1,
    JSON.stringify(bareAfter));
  await bare.page.close();
}

// A start that could not read the saved files back from IndexedDB keeps them there: a
// copy to IndexedDB mirrors the folder, which lacks them, so a Save then would delete
// the stage saved before and whatever is kept beside it. The Save is not called saved.
async function unreadStorage(browser) {
  const MARK = '/saved/zelq-test-kept-beside';
  const before = await placeAndSave(browser, '3');
  const kept = await code(before);
  // A file kept beside the stage, as the ranking and its runs are.
  const marked = await before.evaluate((mark) => new Promise((resolve) => {
    FS.writeFile(mark, 'kept');
    Module.zelqKeep((error) => resolve(!error));
  }), MARK);
  check('the stage and a file beside it are kept first',
    marked && (await before.evaluate(() => Module.zelqStageKept)) === 1);
  await before.close();

  // IndexedDB fails once, as the page starts: the read-back.
  const unread = await placeAndSave(browser, '5', () => {
    const open = IDBFactory.prototype.open;
    let failed = false;
    IDBFactory.prototype.open = function (...rest) {
      if (!failed) {
        failed = true;
        throw new DOMException('the test: not this once', 'UnknownError');
      }
      return open.apply(this, rest);
    };
  });
  const after = await unread.evaluate(() => ({
    kept: Module.zelqStageKept, unsaved: Module.zelqEditorUnsaved, why: Module.zelqStageWhy }));
  check('a Save after the saved files could not be read back is not called saved',
    after.kept === -1 && after.unsaved === true && after.why === 'THE BROWSER STORAGE COULD NOT BE READ',
    JSON.stringify(after));
  await unread.close();

  const again = await desktopPage(browser);
  await again.page.goto(args.url + '#edit');
  await again.t.waitTitle(10);
  const beside = await again.page.evaluate((mark) => FS.analyzePath(mark).exists, MARK);
  const stage = await code(again.page);
  check('the files saved before the unread start are all still kept', beside === true && stage === kept,
    `beside: ${beside}, stage ${stage}, kept ${kept}`);
  await again.page.evaluate((mark) => new Promise((resolve) => {
    FS.unlink(mark);
    FS.syncfs(false, resolve);
  }), MARK).catch(() => {});
  await again.page.close();
}

// Two tabs of the page: a copy to IndexedDB mirrors the tab's folder, so one tab's copy
// made after the other's Save (its ranking's, after a run) must hold that Save's stage,
// not put back the older one the tab read at its start.
async function twoTabs(browser) {
  const first = await placeAndSave(browser, '7');
  const second = await placeAndSave(browser, '2');
  const kept = await code(second);
  check('the second tab\'s Save is kept', (await second.evaluate(() => Module.zelqStageKept)) === 1);
  // The first tab hears of it and reads the kept files back.
  await first.waitForFunction(() => Module.zelqReadBacks >= 1, { timeout: 10000 }).catch(() => {});
  // The first tab copies again, as its ranking's save does.
  const copied = await first.evaluate(() => new Promise((resolve) => Module.zelqKeep((error) => resolve(!error))));
  await first.close();
  await second.close();
  const again = await desktopPage(browser);
  await again.page.goto(args.url + '#edit');
  await again.t.waitTitle(10);
  check('a copy from the other tab keeps the stage saved last', copied && (await code(again.page)) === kept,
    `${await code(again.page)}, saved last ${kept}`);
  await again.page.close();
}

// A fresh page on the game with a ranking of zeros and no kept run, as every tab of
// this profile will read it.
async function zeroRankingPage(browser) {
  const { page, t } = await desktopPage(browser);
  await page.goto(args.url);
  await t.waitTitle(10);
  await page.evaluate(async () => {
    FS.writeFile('/saved/hiscore.dat', '0\n0\n0\n0\n0\n');
    if (FS.analyzePath('/saved/runs').exists) {
      FS.readdir('/saved/runs').forEach((n) => { if (n !== '.' && n !== '..') FS.unlink('/saved/runs/' + n); });
    }
    await new Promise((resolve, reject) => FS.syncfs(false, (e) => (e ? reject(e) : resolve())));
  });
  await page.reload();
  await t.waitTitle(10);
  return { page, t };
}

// Plays the run on show to its end, a ball launched every quarter second and let go;
// true once its save has been kept.
async function playToTheEnd(page, t) {
  const saves = await page.evaluate(() => Module.zelqSaves || 0);
  const deadline = Date.now() + 120000;
  while (!(await page.evaluate((n) => (Module.zelqSaves || 0) > n, saves)) && Date.now() < deadline) {
    await t.tap('z');
    await sleep(250);
  }
  return page.evaluate((n) => (Module.zelqSaves || 0) > n, saves);
}

// The page's kept runs by the score their trailer names.
const keptRuns = (page) => page.evaluate(() => {
  const out = {};
  if (!FS.analyzePath('/data/runs').exists) return out;
  for (const name of FS.readdir('/data/runs')) {
    if (name === '.' || name === '..') continue;
    const text = FS.readFile('/data/runs/' + name, { encoding: 'utf8' });
    const m = text.match(/# end tick \d+ score (\d+)\n$/);
    if (m) out[m[1]] = text;
  }
  return out;
});

// The desktop's simulator on a run's text: the score it replays to, or -1.
function verifiedScore(text, name) {
  const file = path.join(args.work, name);
  fs.writeFileSync(file, text);
  try {
    const verdict = execFileSync(args.sim, ['--verify', file, '--data', args.root], { encoding: 'utf8' });
    const m = verdict.match(/"score":(\d+),/);
    return m ? +m[1] : -1;
  } catch (e) {
    return -1;
  }
}

// A run paused and played on, by P and Space (held on after the resume) and by a focus
// loss and a click, is kept when it enters the ranking, and replays to its score.
async function resumedRuns(browser) {
  const ways = [
    ['P, then Space held on', async (page) => {
      await page.keyboard.down('p');
      await page.waitForFunction(() => document.body.classList.contains('paused'), { timeout: 5000 }).catch(() => {});
      await page.keyboard.up('p');
    }, async (page) => {
      await page.keyboard.down(' ');
      await page.waitForFunction(() => !document.body.classList.contains('paused'), { timeout: 5000 }).catch(() => {});
      return () => page.keyboard.up(' ');
    }],
    ['a focus loss, then a click', async (page) => {
      await page.evaluate(() => window.dispatchEvent(new Event('blur')));
      await page.waitForFunction(() => document.body.classList.contains('paused'), { timeout: 5000 }).catch(() => {});
    }, async (page) => {
      const box = await (await page.$('#canvas')).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await page.mouse.down();
      return () => page.mouse.up();
    }],
  ];
  for (const [how, pause, resume] of ways) {
    const { page, t } = await zeroRankingPage(browser);
    await t.tap('z');        // starts the run
    await t.waitTicks(200);  // the stage is on
    await t.tap('z');        // a ball in play, more in the stock
    await t.waitTicks(30);
    await pause(page);
    const at = await t.ticks();
    await sleep(300);
    const stood = (await t.ticks()) === at;
    const letGo = await resume(page);
    await t.waitTicks(20).catch(() => {});
    await letGo();
    const ended = await playToTheEnd(page, t);
    const score = Number((await t.pageRanking())[0]);
    const runs = await keptRuns(page);
    check(`a run paused by ${how} stood still, ended and entered the ranking`, stood && ended && score > 0,
      `stood ${stood}, ended ${ended}, score ${score}`);
    check(`the run paused by ${how} is kept`, runs[String(score)] !== undefined, Object.keys(runs).join(' '));
    if (runs[String(score)] !== undefined) {
      const replayed = verifiedScore(runs[String(score)], 'resumed.rec');
      check(`the run paused by ${how} replays to its score ${score}`, replayed === score, `replayed to ${replayed}`);
    }
    await page.close();
  }
}

// Two tabs on one ranking: each saves a run after the other tab's save; the ranking kept
// holds both tabs' entries, and their runs.
async function twoTabRankings(browser) {
  const first = await zeroRankingPage(browser);
  const second = await desktopPage(browser);
  await second.page.goto(args.url);
  await second.t.waitTitle(10);
  const scores = [];
  for (const { page, t } of [first, second]) {
    const readBacks = await page.evaluate(() => Module.zelqReadBacks || 0);
    // The tab opened last took the focus: this one plays on once it has it back.
    await page.bringToFront();
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.waitForFunction(() => !document.body.classList.contains('paused'), { timeout: 5000 }).catch(() => {});
    await t.tap('z');
    await t.waitTicks(200);
    const ended = await playToTheEnd(page, t);
    const ranking = (await t.pageRanking()).map(Number);
    scores.push(Math.max(...ranking.filter((n) => !scores.includes(n))));
    check('a tab\'s run was saved', ended && scores[scores.length - 1] > 0, ranking.join(' '));
    // The other tab hears of the save and reads the kept files back.
    const other = page === first.page ? second.page : first.page;
    await other.waitForFunction((n) => (Module.zelqReadBacks || 0) > n, { timeout: 10000 }, readBacks).catch(() => {});
  }
  await first.page.close();
  await second.page.close();
  const again = await desktopPage(browser);
  await again.page.goto(args.url);
  await again.t.waitTitle(10);
  const ranking = (await again.t.pageRanking()).map(Number);
  const runs = await keptRuns(again.page);
  for (const score of scores) {
    check(`the ranking two tabs saved keeps the entry ${score}`, ranking.includes(score), ranking.join(' '));
    check(`the ranking two tabs saved keeps the run of ${score}`, runs[String(score)] !== undefined,
      Object.keys(runs).join(' '));
  }
  await again.page.close();
}

// Open hands the file's bytes over as the desktop reads them.
async function openBytes(browser) {
  const { page, t } = await desktopPage(browser);
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto(args.url + '#edit');
  await t.waitTitle(10);
  const cases = [
    ['a line starting with byte 0xFF', Buffer.from([0xff, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x0a]), '01111111'],
    ['a NUL in line 1 ends only that line\'s cells', Buffer.from('1\u00001\n22\n'), '1.22'],
  ];
  for (const [what, bytes, want] of cases) {
    const picked = path.join(args.work, 'picked-bytes.dat');
    fs.writeFileSync(picked, bytes);
    const input = await page.$('input[type=file]');
    await input.uploadFile(picked);
    await page.waitForFunction((w) => Module.zelqEditorCode === w, { timeout: 5000 }, want).catch(() => {});
    check('Open reads bytes as the desktop: ' + what, (await code(page)) === want, await code(page));
  }
  await page.close();
}

// A malformed link says why, the page goes on (the game runs, Edit is offered, a new
// link pasted in is followed); Edit on a good link edits that link's stage.
async function links(browser) {
  const { page, t } = await desktopPage(browser);
  page.on('dialog', (dialog) => dialog.accept());
  for (const hash of ['#stage=%', '#stage=1.1%2', '#edit=%E0%A4%A']) {
    await page.goto('about:blank');
    await page.goto(args.url + hash);
    await t.waitTitle(10);
    const said = await page.$eval('#status', (e) => e.textContent);
    const editing = hash.startsWith('#edit');
    const offered = await page.$(editing ? '#zelq-save' : '#zelq-edit');
    check(`${hash} says why and the page works`, said.includes('does not work') && offered !== null, said);
    await Promise.all([page.waitForNavigation({ timeout: 10000 }), page.evaluate(() => { location.hash = '#stage=1'; })])
      .catch(() => {});
    await t.waitTitle(10);
    check(`after ${hash} a new link pasted in is followed`,
      await page.evaluate(() => !!Module.zelqLink && Module.zelqLink.mode === 'play' && Module.zelqLink.code === '1'));
  }
  const CODE = '1.22.333';
  await page.goto('about:blank');
  await page.goto(args.url + '#stage=' + CODE);
  await t.waitTitle(10);
  await Promise.all([page.waitForNavigation({ timeout: 10000 }), page.click('#zelq-edit')]).catch(() => {});
  await t.waitTitle(10);
  check('Edit on a linked stage edits that stage', (await page.evaluate(() => location.hash)) === '#edit=' + CODE &&
    (await code(page)) === CODE, `${await page.evaluate(() => location.hash)}: ${await code(page)}`);
  check('no error in the link pages\' console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();
}

// A click lands on the cell it is over at scale 10 (beyond the view's cap of 8) and at a
// wide window's fitted scale; the wide window fills its room, and whole pixels only
// keeps it at scale 1, also at the next visit.
async function scales(browser) {
  const layouts = [
    ['800 x 1000 at 5 device pixels a page pixel', { width: 800, height: 1000, deviceScaleFactor: 5 }],
    ['a 1920 x 955 desktop window', { width: 1920, height: 955, deviceScaleFactor: 1 }],
  ];
  for (const [what, viewport] of layouts) {
    const { page, t } = await desktopPage(browser, viewport);
    page.on('dialog', (dialog) => dialog.accept());
    await page.goto(args.url + '#edit');
    await t.waitTitle(10);
    const at = await t.layout();
    // A digit picks the kind and also puts it under the cursor, far from column 10.
    const kind = cells(await code(page))[10][0] === '1' ? '2' : '1';
    await t.tap(kind);
    await t.waitTicks(3);
    const before = cells(await code(page));
    await page.mouse.click(...cellPoint(at, 10, 0));
    await t.waitTicks(3);
    const after = cells(await code(page));
    const changed = [];
    after.forEach((line, column) => [...line].forEach((c, j) => { if (c !== before[column][j]) changed.push(`${column}:${j}`); }));
    check(`${what}: a click on column 10 places there (scale ${at.scale.toFixed(2)})`,
      changed.length === 1 && changed[0] === '10:0' && after[10][0] === kind, changed.join(' '));
    if (viewport.width === 1920) {
      const shown = await page.$eval('#canvas', (c) => ({ h: c.getBoundingClientRect().height,
        room: innerHeight - document.getElementById('bar').offsetHeight, rendering: getComputedStyle(c).imageRendering }));
      check('a wide window fills at least 95 % of its height, pixels sharp',
        shown.h >= 0.95 * shown.room && shown.rendering === 'pixelated', JSON.stringify(shown));
      await page.click('#whole-button');
      await sleep(100);
      check('whole pixels only keeps a whole scale', (await t.layout()).scale === 1, JSON.stringify(await t.layout()));
      await page.reload();
      await t.waitTitle(10);
      check('whole pixels only is kept for the next visit', (await t.layout()).scale === 1 &&
        (await page.$eval('#whole-button', (b) => b.getAttribute('aria-pressed'))) === 'true');
      await page.click('#whole-button');
    }
    await page.close();
  }
}

// P pauses the page as it pauses the desktop, and P again plays on.
async function pauseKey(browser) {
  const { page, t } = await desktopPage(browser);
  await page.goto(args.url);
  await t.waitTitle(10);
  // Held until the game has seen it: once paused, no tick runs to count.
  await page.keyboard.down('p');
  await page.waitForFunction(() => document.body.classList.contains('paused'), { timeout: 5000 }).catch(() => {});
  await page.keyboard.up('p');
  const at = await t.ticks();
  await sleep(400);
  check('P pauses the page', (await t.ticks()) === at &&
    await page.evaluate(() => document.body.classList.contains('paused')));
  await page.keyboard.press('p');
  await t.waitTicks(5).catch(() => {});
  check('P again plays on', (await t.ticks()) > at &&
    !(await page.evaluate(() => document.body.classList.contains('paused'))));
  check('the help line names P and the Pause button', (await page.$eval('#help', (e) => e.textContent)).includes('P or Pause pauses'));

  // Resuming starts the clock afresh: the time paused is not owed. After 1.5 s paused, a
  // frame called at once after the resume runs no tick (with the time owed it would run
  // the most a frame may, four). Resume and frame in one task: nothing runs between.
  await page.evaluate(() => Module._zelq_pause(Module.zelqGame, 1));
  const since = await page.evaluate(() => performance.now());
  await page.waitForFunction((s) => performance.now() >= s + 1500, { timeout: 10000 }, since);
  const resumed = await page.evaluate(() => {
    const before = Module.zelqTicks;
    Module._zelq_pause(Module.zelqGame, 0);
    Module._zelq_frame(Module.zelqGame);
    return { ran: Module.zelqTicks - before, paused: document.body.classList.contains('paused') };
  });
  check('the first frame after a 1.5 s pause runs no tick: the pause is not caught up',
    resumed.ran === 0 && !resumed.paused, JSON.stringify(resumed));
  await page.close();
}

// The volume keys answer in a paused page as on the desktop's paused window: the notice
// is shown at once, the same box as in play. Its box is opaque, so what lies under it
// does not matter: "MUTE", read upright, in the frame's right-hand columns.
async function pausedNotice(browser) {
  const { page, t } = await desktopPage(browser);
  await page.goto(args.url);
  await t.waitTitle(10);
  const BOX = { x: 442, y: 109, w: 22, h: 54 };  // "MUTE" at scale 1, read upright
  const box = (frame) => {
    const out = [];
    for (let y = BOX.y; y < BOX.y + BOX.h; ++y) {
      for (let x = BOX.x; x < BOX.x + BOX.w; ++x) out.push(frame.slice((y * GAME_W + x) * 3, (y * GAME_W + x) * 3 + 3).join(','));
    }
    return out;
  };
  const noticeGone = () => sleep(2000);  // DISPLAY_NOTICE_FRAMES shown frames and more
  // In play: M mutes, M again sounds, M once more mutes and says MUTE.
  await t.tap('m');
  await noticeGone();
  await t.tap('m');
  await noticeGone();
  await t.tap('m');
  const inPlay = box(await t.shoot('notice-in-play'));
  await noticeGone();
  await t.tap('m');  // sound on again
  await noticeGone();
  await page.keyboard.down('p');
  await page.waitForFunction(() => document.body.classList.contains('paused'), { timeout: 5000 }).catch(() => {});
  await page.keyboard.up('p');
  const frozen = box(await t.shoot('notice-paused-before'));
  await page.keyboard.down('m');
  await sleep(300);
  await page.keyboard.up('m');
  await sleep(300);
  const paused = box(await t.shoot('notice-paused'));
  const differ = paused.filter((p, i) => p !== inPlay[i]).length;
  check('M in a paused page shows MUTE at once, as in play', differ === 0 &&
    await page.evaluate(() => document.body.classList.contains('paused')), `${differ} of ${paused.length} pixels differ`);
  await noticeGone();
  const gone = box(await t.shoot('notice-paused-after'));
  check('the notice goes when its time is up, the paused picture as it was',
    gone.every((p, i) => p === frozen[i]) && await page.evaluate(() => document.body.classList.contains('paused')));
  await page.close();
}

// Editing has no clock: a focus loss does not pause it, and keys still edit. The Play
// run pauses as the game does, and Close ends it even while it stands paused.
async function editorPause(browser) {
  const { page, t } = await desktopPage(browser);
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto(args.url + '#edit');
  await t.waitTitle(10);
  const isPaused = () => page.evaluate(() => document.body.classList.contains('paused'));
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  const before = await code(page);
  const kind = cells(before)[0][0] === '3' ? '4' : '3';
  await page.keyboard.press(kind);
  await page.waitForFunction((b) => Module.zelqEditorCode !== b, { timeout: 5000 }, before).catch(() => {});
  check('a focus loss does not pause the editor, and a key still edits',
    !(await isPaused()) && (await code(page)) !== before, `${before} -> ${await code(page)}`);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));

  await page.click('#zelq-play');
  await t.waitTicks(30);
  await page.keyboard.down('p');
  await page.waitForFunction(() => document.body.classList.contains('paused'), { timeout: 5000 }).catch(() => {});
  await page.keyboard.up('p');
  check('P pauses the editor\'s Play', await isPaused());
  await page.evaluate(() => Module._zelq_editor_button(Module.zelqGame, 4));
  await page.waitForFunction(() => document.querySelector('#zelq-play').textContent === 'Play', { timeout: 5000 })
    .catch(() => {});
  check('Close ends a paused Play at once, back in the editor, not paused',
    (await page.$eval('#zelq-play', (b) => b.textContent)) === 'Play' && !(await isPaused()));
  check('no error in the editor page\'s console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();
}

// On a phone at 3 device pixels a page pixel, a tap that wanders 5 page pixels is still
// a tap: it launches the ball.
async function tapSlop(browser) {
  const { page, t, fingers } = await phonePage(browser);
  await page.goto(args.url);
  await t.waitTitle(10);
  const at = await t.layout();
  const trackX = (frameY) => (at.left + frameY * at.scale + at.scale / 2) / at.ratio;
  const belowY = (at.top + GAME_W * at.scale) / at.ratio + 30;
  await page.touchscreen.tap(trackX(136), belowY);
  await t.waitTicks(257);
  const rest = await t.shoot('slop-rest');
  const resting = paddleY(rest);
  await t.waitTicks(30);
  const still = await t.shoot('slop-still');
  check('before the launch the stage stands still', framesDiffer(rest, still) === 0);
  const x = trackX(Math.round(resting));
  await fingers('touchStart', [[x, belowY]]);
  await fingers('touchMove', [[x, belowY + 5]]);
  await fingers('touchEnd', []);
  await t.waitTicks(30);
  const launched = await t.shoot('slop-launched');
  check('a tap that moves 5 page pixels at 3 device pixels each still launches', framesDiffer(still, launched) > 20,
    `${framesDiffer(still, launched)} pixels changed`);
  await page.close();
}

// Watch: the run a played game kept, listed, downloaded, verified on the desktop and
// played as the simulator replays it.
async function watching(browser) {
  const { page, t } = await desktopPage(browser);
  await page.goto(args.url);
  await t.waitTitle(10);
  await page.evaluate(async (ranking) => {
    FS.writeFile('/saved/hiscore.dat', ranking.map((n) => `${n}\n`).join(''));
    await new Promise((resolve, reject) => FS.syncfs(false, (e) => (e ? reject(e) : resolve())));
  }, FIXTURE_RANKING);
  await page.reload();
  await t.waitTitle(10);
  // A run lost by launching every ball and letting it go; its score comes from the score
  // items its broken blocks drew.
  await t.tap('z');
  const deadline = Date.now() + 120000;
  while (!(await page.evaluate(() => Module.zelqSaves >= 1)) && Date.now() < deadline) {
    await t.tap('z');
    await sleep(250);
  }
  const ranking = await t.pageRanking();
  const score = ranking.find((n) => !FIXTURE_RANKING.includes(n));
  check('the played run entered the ranking with score items caught', score > 0, ranking.join(' '));
  const place = ranking.indexOf(score) + 1;

  await page.click('#zelq-watch');
  const rows = await page.$$eval('#zelq-runs tr.zelq-run', (rs) => rs.map((r) => ({ ...r.dataset })));
  check('the Watch list shows the played run: its place, score and stage reached',
    rows.length === 1 && +rows[0].place === place && +rows[0].score === score && +rows[0].stage === 1,
    JSON.stringify(rows));
  const taken = await page.$eval('#zelq-runs tr.zelq-run a', async (a) =>
    ({ name: a.download, text: await (await fetch(a.href)).text() }));
  const file = path.join(args.work, 'watched.rec');
  fs.writeFileSync(file, taken.text);
  let verdict = '';
  let status = 0;
  try {
    verdict = execFileSync(args.sim, ['--verify', file, '--data', args.root], { encoding: 'utf8' });
  } catch (e) {
    status = e.status;
    verdict = String(e.stdout);
  }
  check(`the downloaded ${taken.name} verifies on the desktop to its score`,
    taken.name === `zelq-run-${place}.rec` && status === 0 && verdict.includes(`"score":${score},`), verdict.trim());

  // The page's picture at the watched run's tick, against the simulator's at that tick.
  const watchTicks = () => page.evaluate(() => Module.zelqWatchTicks);
  const isPaused = () => page.evaluate(() => document.body.classList.contains('paused'));
  const shownAt = async (what) => {
    const tick = await watchTicks();
    await page.evaluate(() => { document.getElementById('paused').style.visibility = 'hidden'; });
    const frame = await t.shoot('watch-' + what);
    await page.evaluate(() => { document.getElementById('paused').style.visibility = ''; });
    await t.matches(`${what}: the watched run at tick ${tick} is the simulator's replay at that tick`, frame,
      simFrame('sim-watch-' + what, ranking, taken.text, tick), MARKER);
    return tick;
  };
  const pauseWatch = async () => {
    await page.click('#zelq-watch-pause');
    await page.waitForFunction(() => document.body.classList.contains('paused'), { timeout: 5000 }).catch(() => {});
  };
  await page.click('#zelq-runs tr.zelq-run button');
  await page.waitForFunction(() => Module.zelqWatching && Module.zelqWatchTicks >= 300, { timeout: 30000 });
  check('watching hides the list and shows the replay\'s controls', await page.evaluate(() =>
    document.getElementById('zelq-runs').hidden && getComputedStyle(document.getElementById('zelq-speed-8')).display !== 'none'));
  await pauseWatch();
  const x1 = await shownAt('x1');
  await sleep(300);
  check('a paused run stands still', (await watchTicks()) === x1 && (await isPaused()));
  await page.click('#zelq-watch-step');
  await page.waitForFunction((t0) => Module.zelqWatchTicks !== t0, { timeout: 5000 }, x1).catch(() => {});
  await sleep(300);
  check('Step moves a paused run exactly one tick', (await watchTicks()) === x1 + 1 && (await isPaused()),
    `${x1} -> ${await watchTicks()}`);
  await shownAt('step');

  await page.click('#zelq-watch-restart');
  await page.waitForFunction(() => Module.zelqWatchTicks === 0, { timeout: 5000 }).catch(() => {});
  check('Restart takes the run back to its first tick', (await watchTicks()) === 0);
  // Keys 1-4 set the speed, and the bar shows the one the game reports as pressed; the
  // run stands paused, so no other change of the page can refresh the bar.
  const speedShown = () => page.evaluate(() => [1, 2, 4, 8].filter((speed) =>
    document.getElementById('zelq-speed-' + speed).getAttribute('aria-pressed') === 'true'));
  for (const [key, speed] of [['2', 2], ['4', 8], ['1', 1], ['3', 4]]) {
    await page.keyboard.press(key);
    await page.waitForFunction((s) => Module.zelqWatchSpeed === s, { timeout: 5000 }, speed).catch(() => {});
    const shown = await speedShown();
    check(`key ${key} plays at x${speed} and the bar shows x${speed} pressed`, (await isPaused()) &&
      (await page.evaluate(() => Module.zelqWatchSpeed)) === speed && shown.length === 1 && shown[0] === speed,
      `shown: ${shown.join(' ')}`);
  }
  await page.keyboard.press('4');
  await page.waitForFunction(() => Module.zelqWatchSpeed === 8, { timeout: 5000 }).catch(() => {});
  await page.click('#zelq-watch-pause');
  await page.waitForFunction(() => Module.zelqWatchTicks >= 600, { timeout: 30000 });
  await pauseWatch();
  check('key 4 plays at x8', await page.evaluate(() => Module.zelqWatchSpeed === 8 &&
    document.getElementById('zelq-speed-8').getAttribute('aria-pressed') === 'true'));
  await shownAt('x8');
  await page.click('#zelq-watch-pause');
  await page.waitForFunction(() => Module.zelqWatching === false, { timeout: 120000 }).catch(() => {});
  await t.waitTicks(20);
  check('at its last tick the run ends and the list is back', await page.evaluate(() => !Module.zelqWatching &&
    !document.getElementById('zelq-runs').hidden && !document.body.classList.contains('watching')));
  await page.click('#zelq-runs-close');
  await t.matches('after the run the title is back as it was', await t.shoot('watch-title'),
    simFrame('sim-watch-title', ranking, '', 10), [PROMPT, RUN_MARKS]);

  // A run file opened in the page plays; one that is no recording says why.
  await page.click('#zelq-watch');
  const input = await page.$('#zelq-runs input[type=file]');
  const bad = path.join(args.work, 'bad.rec');
  fs.writeFileSync(bad, 'not a recording\n');
  await input.uploadFile(bad);
  await page.waitForFunction(() => document.getElementById('status').textContent !== '', { timeout: 5000 }).catch(() => {});
  const said = await page.$eval('#status', (e) => e.textContent);
  check('a file that is no recording is refused with the reason', said.startsWith('This run cannot be watched: bad.rec:1: ') &&
    !(await page.evaluate(() => Module.zelqWatching)), said);
  // A file with no tick to replay is refused with the desktop's reason, not played as nothing.
  for (const [name, text] of [['empty.rec', ''], ['comments.rec', '# zelq-block run 2\n# draws 0\n\n']]) {
    const none = path.join(args.work, name);
    fs.writeFileSync(none, text);
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await input.uploadFile(none);
    await page.waitForFunction(() => document.getElementById('status').textContent !== '', { timeout: 5000 }).catch(() => {});
    const why = await page.$eval('#status', (e) => e.textContent);
    check(`${name} with no tick is refused with the reason`,
      why === `This run cannot be watched: ${name}: the recording holds no ticks` &&
      !(await page.evaluate(() => Module.zelqWatching)) && !(await page.$eval('#zelq-runs', (e) => e.hidden)), why);
  }
  await input.uploadFile(file);
  await page.waitForFunction(() => Module.zelqWatching && Module.zelqWatchTicks >= 100, { timeout: 30000 }).catch(() => {});
  check('an opened run file plays, at x1 as the bar shows', await page.evaluate(() => Module.zelqWatching === true) &&
    (await speedShown()).join(' ') === '1', (await speedShown()).join(' '));
  await page.click('#zelq-watch-stop');
  await page.waitForFunction(() => !Module.zelqWatching, { timeout: 5000 }).catch(() => {});
  check('Stop ends the run and the list is back', await page.evaluate(() => !Module.zelqWatching &&
    !document.getElementById('zelq-runs').hidden));
  // The page shows the title's demo, as the launcher asks on a first start: after 20 s
  // of quiet title a run plays, and a key gives the title back without starting a run.
  check('the page keeps "demo yes" from its first start', await page.evaluate(() =>
    (window.localStorage.getItem('zelq-block-sound') || '').includes('demo yes')));
  await page.click('#zelq-runs-close');
  await page.waitForFunction(() => Module.zelqDemoPlaying === true, { timeout: 60000 }).catch(() => {});
  check('after 20 s of quiet title the demo plays', await page.evaluate(() => Module.zelqDemoPlaying === true));
  await t.tap('z');
  await page.waitForFunction(() => Module.zelqDemoPlaying === false, { timeout: 5000 }).catch(() => {});
  await t.waitTicks(20);
  await t.matches('a key ends the demo and the title is back, no run started', await t.shoot('demo-ended'),
    simFrame('sim-demo-ended', ranking, '', 10), [PROMPT, RUN_MARKS]);
  // The Mute button while the demo plays is the player's: it mutes and unmutes the game,
  // shown on the button and kept, the demo plays on silent, and the choice holds after it.
  // The sound is on before it (an earlier part of this browser may have kept it muted).
  const soundKept = () => page.evaluate(() => window.localStorage.getItem('zelq-block-sound') || '');
  const muteShown = () => page.evaluate(() => ({ muted: Module.zelqMuted, label: document.getElementById('mute').textContent }));
  if ((await muteShown()).muted === true) {
    await page.click('#mute');
    await page.waitForFunction(() => Module.zelqMuted === false, { timeout: 5000 }).catch(() => {});
  }
  check('the sound is on before the demo', (await muteShown()).muted === false && (await soundKept()).includes('mute no'),
    await soundKept());
  await page.waitForFunction(() => Module.zelqDemoPlaying === true, { timeout: 60000 }).catch(() => {});
  for (const muted of [true, false, true]) {
    await page.click('#mute');
    await page.waitForFunction((m) => Module.zelqMuted === m, { timeout: 5000 }, muted).catch(() => {});
    const shown = await muteShown();
    const kept = await soundKept();
    check(`Mute during the demo ${muted ? 'mutes' : 'unmutes'} the player's game and the demo plays on`,
      shown.muted === muted && shown.label === (muted ? 'Sound on' : 'Mute') &&
      kept.includes(muted ? 'mute yes' : 'mute no') && (await page.evaluate(() => Module.zelqDemoPlaying === true)),
      `${JSON.stringify(shown)} ${JSON.stringify(kept)}`);
  }
  await t.tap('z');
  await page.waitForFunction(() => Module.zelqDemoPlaying === false, { timeout: 5000 }).catch(() => {});
  const after = await muteShown();
  check('after the demo the player\'s mute holds', after.muted === true && after.label === 'Sound on' &&
    (await soundKept()).includes('mute yes') && (await page.evaluate(() => Module.zelqDemoPlaying === false)),
    `${JSON.stringify(after)} ${JSON.stringify(await soundKept())}`);
  check('no error in the watching page\'s console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();

  // On a phone the buttons take taps.
  const phone = await phonePage(browser);
  await phone.page.goto(args.url);
  await phone.t.waitTitle(10);
  check('a narrow page shows the help line, not Watch, until it is played', await phone.page.evaluate(() =>
    getComputedStyle(document.getElementById('zelq-watch')).display === 'none'));
  await phone.page.keyboard.press('Shift');  // a key that starts nothing
  const tapOn = async (selector) => {
    const box = await (await phone.page.$(selector)).boundingBox();
    await phone.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  };
  await tapOn('#zelq-watch');
  await phone.page.waitForSelector('#zelq-runs tr.zelq-run button', { timeout: 5000 }).catch(() => {});
  await tapOn('#zelq-runs tr.zelq-run button');
  await phone.page.waitForFunction(() => Module.zelqWatching && Module.zelqWatchTicks >= 30, { timeout: 30000 })
    .catch(() => {});
  await tapOn('#zelq-speed-4');
  await phone.page.waitForFunction(() => Module.zelqWatchSpeed === 4, { timeout: 5000 }).catch(() => {});
  const sizes = await phone.page.$$eval('#controls button.zelq-watch-control', (bs) =>
    bs.map((b) => b.getBoundingClientRect()).filter((r) => r.width < 44 || r.height < 36).length);
  check('on a phone a tap on x4 plays at x4, and the buttons are at least 44 x 36',
    (await phone.page.evaluate(() => Module.zelqWatchSpeed)) === 4 && sizes === 0,
    `speed ${await phone.page.evaluate(() => Module.zelqWatchSpeed)}, ${sizes} small`);
  await phone.t.clearOfPicture('on a phone the replay\'s controls do not cover the picture');
  await tapOn('#zelq-watch-stop');
  await phone.page.waitForFunction(() => !Module.zelqWatching, { timeout: 5000 }).catch(() => {});
  check('a tap on Stop ends the run on a phone', await phone.page.evaluate(() => Module.zelqWatching === false));
  await phone.page.close();
}

main().catch((e) => {
  console.log('FAIL ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
