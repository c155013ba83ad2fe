// The page against the tables the build writes for it from the host core's
// and the controls' (tables.js): the page has words in the dialog's
// languages and no other, every reason has its words in each, the page
// words no reason the tables lack, and every user input any of the page's
// modules sends is named by the table's word, not spelt out.
//
//   node vocabulary_test.mjs TABLES_JS PAGE_FOLDER
import fs from "node:fs";
import path from "node:path";

const [tablesFile, pageFolder] = process.argv.slice(2);
// A module of the page by its text alone: the tables and the words import nothing.
const loaded = (file) =>
  import("data:text/javascript," + encodeURIComponent(fs.readFileSync(file, "utf8")));

const { reasons, events, languages } = await loaded(tablesFile);
const { words } = await loaded(path.join(pageFolder, "words.js"));

const faults = [];
const known = Object.keys(reasons);
if (known.length === 0) faults.push("the reason table is empty");
for (const language of languages)
  if (!words[language]) faults.push(`no words in ${language}, a language of the dialog`);
for (const language of Object.keys(words))
  if (!languages.includes(language)) faults.push(`words in ${language}, which the dialog lacks`);
for (const [language, texts] of Object.entries(words)) {
  const worded = texts.records?.reasons ?? {};
  for (const reason of known)
    if (typeof worded[reason] !== "function") faults.push(`${language}: no words for ${reason}`);
  for (const reason of Object.keys(worded))
    if (!known.includes(reason)) faults.push(`${language}: words for ${reason}, which the table lacks`);
}

const modules = fs.readdirSync(pageFolder).filter((name) => name.endsWith(".js"));
const sent = modules.flatMap((name) =>
  [...fs.readFileSync(path.join(pageFolder, name), "utf8").matchAll(/sendEvent\(\{\s*type:\s*([^,}]+)/g)]
    .map((found) => found[1].trim()));
if (sent.length === 0) faults.push("the page sends no user input");
for (const type of sent) {
  const named = /^events\.(\w+)$/.exec(type);
  if (!named) faults.push(`the page sends ${type}, not a word of the events table`);
  else if (!(named[1] in events)) faults.push(`the page sends events.${named[1]}, which the table lacks`);
}

if (faults.length) {
  console.error(faults.join("\n"));
  process.exit(1);
}
console.log(`${known.length} reasons worded in ${Object.keys(words).join(", ")}; ` +
            `${sent.length} inputs sent by the table's words`);
