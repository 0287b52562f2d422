'use strict';
// The page's name rule, as web/world.js writes it, against the table of names the
// server's rule is checked with: a name the page sends is one the server takes, and one
// the server refuses the page refuses first. Plain node: the rule is taken from the
// page's source (its NAME_ constants and cleanName) and run as it is.
// Usage: node world_name_test.js WORLD_JS NAME_RULE_CASES_JSON
const fs = require('fs');

const [source, casesPath] = process.argv.slice(2);
const page = fs.readFileSync(source, 'utf8');
const pieces = [/^ *var NAME_MAX = .*$/m, /^ *var NAME_RULE = .*$/m, /^ *var NAME_SHOWS = .*$/m,
  /^ *function cleanName\(name\) \{[\s\S]*?^ {2}\}$/m].map((re) => {
  const found = re.exec(page);
  if (!found) {
    console.log(`world.js no longer holds ${re}: the test must follow it`);
    process.exit(1);
  }
  return found[0];
});
const cleanName = new Function(pieces.join('\n') + '\nreturn cleanName;')();

const failures = [];
for (const [raw, kept] of JSON.parse(fs.readFileSync(casesPath, 'utf8')).cases) {
  const got = cleanName(raw);
  if (got !== (kept === null ? '' : kept)) failures.push(`${JSON.stringify(raw)}: page keeps ${JSON.stringify(got)}, server ${JSON.stringify(kept)}`);
}
if (failures.length > 0) {
  console.log(`${failures.length} name(s) ruled apart: ${failures.join('; ')}`);
  process.exit(1);
}
console.log('the page and the server rule every name alike');
