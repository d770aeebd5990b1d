// The renderer's manual page says what its --help says: the same options, and for each the
// same default and the same ranges.
//   node man-page-matches-help.mjs RENDERER MAN_PAGE
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const [renderer, manPage] = process.argv.slice(2);
const optionNames = (text) => [...text.matchAll(/(?<![\w-])--?[a-z][a-z-]*/g)].map((m) => m[0]);
const facts = (text) => ({
    defaults: [...text.matchAll(/default:? ([^;),]+)/g)].map((m) => m[1].trim()),
    ranges: [...text.matchAll(/-?\d+ to -?\d+/g)].map((m) => m[0]),
});

// --help: an option's line starts with two spaces and a dash; its text goes on in the lines
// indented under it.
function helpEntries(text) {
    const entries = new Map();
    let current = null;
    for (const line of text.split('\n')) {
        const start = /^ {2}(-\S.*?)(?: {2,}(.*))?$/.exec(line);
        if (start) {
            current = { names: optionNames(start[1]), text: start[2] ?? '' };
            for (const name of current.names) entries.set(name, current);
        } else if (current && /^ {6,}\S/.test(line)) {
            current.text += ' ' + line.trim();
        } else {
            current = null;
        }
    }
    return entries;
}

// The manual: each option is a tagged paragraph (.TP), its names on the line after the macro.
function manEntries(roff) {
    const plain = (s) => s.replace(/\\f[BIRP]/g, '').replace(/\\-/g, '-').replace(/\\\(en/g, '-')
        .replace(/^\.(BI|BR|B|RB|IR|I|RI) /, '').replace(/"/g, '');
    const entries = new Map();
    const lines = roff.split('\n');
    for (let i = 0; i < lines.length; ++i) {
        if (lines[i] !== '.TP' || !lines[i + 1]?.match(/^\.(B|BI|BR) \\-/))
            continue;
        const entry = { names: optionNames(plain(lines[i + 1])), text: '' };
        for (let j = i + 2; j < lines.length && !/^\.(TP|SS|SH|PP)\b/.test(lines[j]); ++j)
            entry.text += ' ' + plain(lines[j]);
        for (const name of entry.names) entries.set(name, entry);
    }
    return entries;
}

const help = helpEntries(execFileSync(renderer, ['--help'], { encoding: 'utf8' }));
const man = manEntries(readFileSync(manPage, 'utf8'));
const problems = [];
const sorted = (m) => [...m.keys()].sort().join(' ');
if (sorted(help) !== sorted(man))
    problems.push(`options differ:\n  --help: ${sorted(help)}\n  manual: ${sorted(man)}`);
for (const [name, entry] of help) {
    const said = man.get(name);
    if (!said)
        continue;
    const h = facts(entry.text.replace(/\s+/g, ' ')), m = facts(said.text.replace(/\s+/g, ' '));
    for (const kind of ['defaults', 'ranges'])
        if (h[kind].join('|') !== m[kind].join('|'))
            problems.push(`${name}: ${kind} ${JSON.stringify(h[kind])} in --help, ${JSON.stringify(m[kind])} in the manual`);
}
if (help.size < 20)
    problems.push(`only ${help.size} options read from --help`);
if (problems.length) {
    console.error(problems.join('\n'));
    process.exit(1);
}
console.log(`the manual page and --help agree on ${help.size} options`);
