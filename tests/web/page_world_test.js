'use strict';
// The page against a real world ranking server (zelq-block-server on a free loopback
// port, with a database of the test's own, serving the built page): a run played by keys
// is sent with a name asked for once and kept, the server's rank is shown, World lists
// the run with its name as text (pressed over Send's answer too), and its Watch plays it
// as the simulator replays it, back to the world's list after, with the page's own
// ranking untouched; a run that scored 0 is not offered. Names from a server are never
// markup. With no server (a refused port, an address that is not http)
// World and Send say the ranking cannot be reached; the plain web/serve says none is
// served there, with nothing in the console; the game plays on.
// Usage (through web_test.sh, ZELQ_SERVER_BINARY naming the server):
//   node page_world_test.js --url URL --sim SIM --root REPO --work DIR --shots DIR
const fs = require('fs');
const path = require('path');
const http = require('http');
const { spawn } = require('child_process');
const puppeteer = require('puppeteer-core');
const { args, check, failures, simFrame, sleep, pageTools } = require('./page_test.js');

const NAME = 'Ann Ω-1';
// The replay's marker past the score's digits, in game pixels.
const MARKER = { x: 456, y: 186, w: 16, h: 64 };

// A zelq-block-server of the test's own; resolves with it and its address once it listens.
function startServer() {
  const home = path.join(args.work, 'server-home');
  fs.mkdirSync(home, { recursive: true });
  const server = spawn(process.env.ZELQ_SERVER_BINARY, ['--listen', '127.0.0.1:0', '--db', path.join(args.work, 'world.db'),
    '--site', path.join(args.root, 'build-web/site'), '--data', args.root, '--posts-per-minute', '0'], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config') },
    stdio: ['ignore', 'pipe', fs.openSync(path.join(args.work, 'server.log'), 'a')],
  });
  return new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const listening = /listening on (\S+)/.exec(out);
      if (listening) resolve({ server, url: `http://${listening[1]}/` });
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code}) before it listened: ${out}`)));
  });
}

function getText(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve(body));
    }).on('error', reject);
  });
}

async function getJson(url) {
  return JSON.parse(await getText(url));
}

async function desktopPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 1000, deviceScaleFactor: 1 });
  return { page, t: pageTools(page) };
}
const said = (page) => page.$eval('#zelq-world-said', (e) => e.textContent);
const waitSaid = (page, prefix, timeout = 15000) => page.waitForFunction((p) =>
  document.getElementById('zelq-world-said').textContent.startsWith(p), { timeout }, prefix).catch(() => {});

async function main() {
  fs.mkdirSync(args.shots, { recursive: true });
  const { server, url } = await startServer();
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(args.work, 'profile-world'),
    args: ['--no-sandbox', '--autoplay-policy=user-gesture-required', '--mute-audio'],
  });
  try {
    const only = process.env.ZELQ_WEB_ONLY;
    for (const part of [sendAndWatch, linkedStage, noServer]) {
      if (!only || only.split(',').includes(part.name)) await part(browser, url);
    }
  } finally {
    await browser.close();
    server.kill('SIGTERM');
  }
  if (failures.length > 0) {
    console.log(`${failures.length} check(s) failed: ${failures.join('; ')}`);
    process.exit(1);
  }
  console.log('all checks passed');
}

async function sendAndWatch(browser, url) {
  const { page, t } = await desktopPage(browser);
  await page.goto(url);
  await t.waitTitle(10);
  check('World is in the bar and Send is not, before a run', await page.evaluate(() =>
    !document.getElementById('zelq-world-button').hidden && document.getElementById('zelq-send-button').hidden));

  // A run lost by launching every ball and letting it go; its score comes from the score
  // items its broken blocks drew. Send is offered once it has ended.
  const sendShown = () => page.evaluate(() => !document.getElementById('zelq-send-button').hidden);
  await t.tap('z');
  let sawWorldDuringRun = null;
  const deadline = Date.now() + 240000;
  while (!(await sendShown()) && Date.now() < deadline) {
    await t.tap('z');
    if (sawWorldDuringRun === null && (await page.evaluate(() => playing))) {
      // World does nothing while a run is played.
      await page.click('#zelq-world-button');
      sawWorldDuringRun = await page.evaluate(() => document.getElementById('zelq-world').hidden);
    }
    await sleep(250);
  }
  check('World does not open while a run is played', sawWorldDuringRun === true, String(sawWorldDuringRun));
  check('Send is offered once a run that scored has ended', await sendShown());
  const localRanking = await t.pageRanking();

  await page.click('#zelq-send-button');
  await page.waitForSelector('#zelq-world-name', { visible: true, timeout: 5000 }).catch(() => {});
  check('Send asks for a name the first time', await page.evaluate(() =>
    !document.getElementById('zelq-world').hidden && !document.querySelector('#zelq-world form').hidden));
  // A name the server refuses is refused here first, and nothing is sent.
  await page.type('#zelq-world-name', 'a<b');
  await page.click('#zelq-world-name-ok');
  check('a name against the rule is refused on the page', (await said(page)).startsWith('A name is 1 to 16'),
    await said(page));
  await page.$eval('#zelq-world-name', (e) => { e.value = ''; });
  await page.type('#zelq-world-name', NAME);
  await page.click('#zelq-world-name-ok');
  await waitSaid(page, 'WORLD RANK');
  const answer = await said(page);
  const stored = await getJson(url + 'api/ranking?limit=20');
  const entry = stored.ranking && stored.ranking[0];
  check('the server stored the run under the name, and the page shows its rank',
    stored.ranking.length === 1 && entry.name === NAME && answer === `WORLD RANK 1: ${entry.score} as ${NAME}.`,
    `${answer} / ${JSON.stringify(stored)}`);
  check('the name is kept in the browser', await page.evaluate(() =>
    window.localStorage.getItem('zelq-block-world-name')) === NAME);
  check('a sent run is offered no more', !(await sendShown()));
  check('typing the name started no run', !(await page.evaluate(() => playing)));

  // World, pressed over Send's answer, lists it, the name as text.
  await page.click('#zelq-world-button');
  await page.waitForSelector('#zelq-world tr.zelq-world-run', { timeout: 10000 }).catch(() => {});
  const rows = await page.$$eval('#zelq-world tr.zelq-world-run', (rs) => rs.map((r) =>
    Array.from(r.cells).map((c) => c.textContent)));
  check('World over Send\'s answer lists the sent run: rank, name, score, stage',
    await page.evaluate(() => !document.getElementById('zelq-world').hidden) &&
    rows.length === 1 && rows[0][0] === '1.' && rows[0][1] === NAME && rows[0][2] === String(entry.score) &&
    rows[0][4] === `stage ${entry.stage}`, JSON.stringify(rows));

  // Watch plays it from the server, as the simulator replays the stored recording.
  const recording = await getText(`${url}api/runs/${entry.id}`);
  await page.click('#zelq-world tr.zelq-world-run button');
  await page.waitForFunction(() => Module.zelqWatching && Module.zelqWatchTicks >= 300, { timeout: 30000 })
    .catch(() => {});
  check('Watch plays the world run with the page\'s watch controls', await page.evaluate(() =>
    Module.zelqWatching === true && document.getElementById('zelq-world').hidden &&
    getComputedStyle(document.getElementById('zelq-speed-8')).display !== 'none' &&
    getComputedStyle(document.getElementById('zelq-world-button')).display === 'none'));
  await page.click('#zelq-watch-pause');
  await page.waitForFunction(() => document.body.classList.contains('paused'), { timeout: 5000 }).catch(() => {});
  const tick = await page.evaluate(() => Module.zelqWatchTicks);
  await page.evaluate(() => { document.getElementById('paused').style.visibility = 'hidden'; });
  const frame = await t.shoot('world-watch');
  await page.evaluate(() => { document.getElementById('paused').style.visibility = ''; });
  await t.matches(`the watched world run at tick ${tick} is the simulator's replay at that tick`, frame,
    simFrame('sim-world-watch', localRanking, recording, tick), MARKER);
  await page.click('#zelq-speed-8');
  await page.click('#zelq-watch-pause');
  await page.waitForFunction(() => Module.zelqWatching === false, { timeout: 180000 }).catch(() => {});
  await t.waitTicks(10);
  check('at its end the world\'s list is back', await page.evaluate(() => !Module.zelqWatching &&
    !document.getElementById('zelq-world').hidden && !document.body.classList.contains('watching')));
  check('watching a world run leaves the page\'s ranking as it was',
    JSON.stringify(await t.pageRanking()) === JSON.stringify(localRanking));
  check('watching a world run offers nothing to send', !(await sendShown()));

  // Whatever a server answers, a name is text.
  const crafted = '<b id="zelq-bold">x</b><img src=x onerror="window.zelqInjected=1">';
  await page.setRequestInterception(true);
  const answerCrafted = (request) => {
    if (request.url().includes('/api/ranking')) {
      request.respond({ status: 200, contentType: 'application/json', body: JSON.stringify({ stages: 'main',
        ranking: [{ rank: 1, id: 7, name: crafted, score: 10, draws: 3, stage: 1, ticks: 9, ending: 0,
          date: '2026-01-02T03:04:05Z' }] }) });
    } else {
      request.continue();
    }
  };
  page.on('request', answerCrafted);
  await page.click('#zelq-world-close');
  await page.click('#zelq-world-button');
  await page.waitForFunction(() => document.querySelector('#zelq-world tr.zelq-world-run td.name') &&
    document.querySelector('#zelq-world tr.zelq-world-run td.name').textContent.startsWith('<b'), { timeout: 10000 })
    .catch(() => {});
  await t.waitTicks(5);
  const shown = await page.evaluate(() => ({
    name: document.querySelector('#zelq-world tr.zelq-world-run td.name').textContent,
    cells: Array.from(document.querySelectorAll('#zelq-world tr.zelq-world-run td')).map((c) => c.textContent),
    markup: document.querySelectorAll('#zelq-world b, #zelq-world img').length,
    injected: window.zelqInjected === 1,
  }));
  check('a name from the server is shown as text, never as markup',
    shown.name === crafted && shown.markup === 0 && !shown.injected, JSON.stringify(shown));
  check('the draws figure and the date are shown', shown.cells[3] === 'draws 3' && shown.cells[5] === '2026-01-02',
    JSON.stringify(shown.cells));
  page.off('request', answerCrafted);
  await page.setRequestInterception(false);
  // A run that ended with no score is not offered.
  check('Send is not offered for a run that scored 0', await page.evaluate(() => {
    Module.zelqRunFinished('1 16\n# end tick 1 score 0\n');
    return document.getElementById('zelq-send-button').hidden;
  }));
  check('no error in the world page\'s console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();
}

// A stage link's run is sent under its code, with the name kept before, and World there
// shows that code's ranking, whose run plays as the simulator plays the code.
async function linkedStage(browser, url) {
  const CODE = '1.22.333.4444';
  const { page, t } = await desktopPage(browser);
  await page.evaluateOnNewDocument(() => window.localStorage.setItem('zelq-block-world-name', 'Cy'));
  await page.goto(`${url}#stage=${CODE}`);
  await t.waitTitle(10);
  const sendShown = () => page.evaluate(() => !document.getElementById('zelq-send-button').hidden);
  const deadline = Date.now() + 240000;
  while (!(await sendShown()) && Date.now() < deadline) {
    await t.tap('z');
    await sleep(250);
  }
  await page.click('#zelq-send-button');
  await waitSaid(page, 'WORLD RANK');
  const answer = await said(page);
  const coded = await getJson(`${url}api/ranking?stages=code:${CODE}`);
  const main = await getJson(`${url}api/ranking`);
  const entry = coded.ranking && coded.ranking[0];
  check('a linked stage\'s run is sent with the kept name, ranked under its code',
    coded.ranking.length === 1 && entry.name === 'Cy' && answer === `WORLD RANK 1: ${entry.score} as Cy.` &&
    !main.ranking.some((r) => r.id === entry.id), `${answer} / ${JSON.stringify(coded)}`);

  await page.click('#zelq-world-close');
  await page.click('#zelq-world-button');
  await page.waitForSelector('#zelq-world tr.zelq-world-run', { timeout: 10000 }).catch(() => {});
  const names = await page.$$eval('#zelq-world tr.zelq-world-run td.name', (cs) => cs.map((c) => c.textContent));
  check('World on a stage link shows that stage\'s ranking', JSON.stringify(names) === '["Cy"]', JSON.stringify(names));
  const recording = await getText(`${url}api/runs/${entry.id}`);
  await page.click('#zelq-world tr.zelq-world-run button');
  await page.waitForFunction(() => Module.zelqWatching && Module.zelqWatchTicks >= 200, { timeout: 30000 })
    .catch(() => {});
  await page.click('#zelq-watch-pause');
  await page.waitForFunction(() => document.body.classList.contains('paused'), { timeout: 5000 }).catch(() => {});
  const tick = await page.evaluate(() => Module.zelqWatchTicks);
  await page.evaluate(() => { document.getElementById('paused').style.visibility = 'hidden'; });
  const frame = await t.shoot('world-watch-code');
  await page.evaluate(() => { document.getElementById('paused').style.visibility = ''; });
  await t.matches(`the watched run of the code at tick ${tick} is the simulator's replay of it`, frame,
    simFrame('sim-world-code', [0, 0, 0, 0, 0], recording, tick, ['--play-code', CODE]), MARKER);
  await page.click('#zelq-watch-stop');
  await page.waitForFunction(() => !Module.zelqWatching, { timeout: 5000 }).catch(() => {});
  check('Stop on a stage link brings the world\'s list back', await page.evaluate(() =>
    !Module.zelqWatching && !document.getElementById('zelq-world').hidden));
  check('no error in the stage link\'s console', t.problems.length === 0, t.problems.join(' | '));
  await page.close();
}

// With no world ranking to reach, World and Send say so and the game plays on. The
// plain web/serve says no world ranking is served there, and its console stays clean.
async function noServer(browser, url) {
  const unreachable = 'The world ranking cannot be reached';
  const cases = [
    { what: 'the plain static page (no /api)', address: args.url, said: 'No world ranking is served here.',
      quiet: true },
    { what: 'a server address where nothing listens', address: `${url}?world=http://127.0.0.1:9/`,
      said: `${unreachable}.` },
    { what: 'a world= address that is not http', address: `${url}?world=javascript:alert(1)`,
      said: `${unreachable}: the address after world= is not an http or https URL.` },
  ];
  for (const c of cases) {
    const { page, t } = await desktopPage(browser);
    await page.goto(c.address);
    await t.waitTitle(10);
    await page.click('#zelq-world-button');
    await page.waitForFunction(() => !document.getElementById('zelq-world-said').textContent.startsWith('Asking'),
      { timeout: 15000 }).catch(() => {});
    check(`World with ${c.what} says: ${c.said}`, (await said(page)) === c.said, await said(page));
    // Send, with a run that scored and a name kept.
    await page.evaluate(() => {
      window.localStorage.setItem('zelq-block-world-name', 'Bo');
      Module.zelqRunFinished('1 0\n# end tick 1 score 10\n');
    });
    await page.click('#zelq-world-close');
    await page.click('#zelq-send-button');
    await page.waitForFunction(() => !document.getElementById('zelq-world-said').textContent.startsWith('Sending'),
      { timeout: 15000 }).catch(() => {});
    const sendSaid = c.quiet ? c.said : unreachable;
    check(`Send with ${c.what} says: ${sendSaid}`, (await said(page)).startsWith(sendSaid), await said(page));
    if (c.quiet) check(`World and Send with ${c.what} log no error`, t.problems.length === 0, t.problems.join(' | '));
    await t.tap('z');
    await page.waitForFunction(() => playing, { timeout: 10000 }).catch(() => {});
    check(`with ${c.what} the game plays on: Z starts a run`, await page.evaluate(() => playing));
    await page.close();
  }
}

main().catch((e) => {
  console.log('FAIL ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
