// Draws the bytes in the file named by the first argument on a headless xterm.js terminal of
// 80 columns and the rows given by the second (25 if none), as a UTF-8 web terminal would.
// Prints each row's text, one line per row, then for each row a line of its cells' colours:
// "foreground,background,bold" per cell, separated by blanks (-1 for the default colour).
import { readFileSync } from 'node:fs';
import xterm from '@xterm/headless';

const rows = Number(process.argv[3] ?? 25);
const terminal = new xterm.Terminal({ cols: 80, rows, allowProposedApi: true });
const bytes = readFileSync(process.argv[2]);

function colour(isDefault, isPalette, value) {
  if (isDefault) return -1;
  return isPalette ? value : 1000 + value;
}

terminal.write(new Uint8Array(bytes), () => {
  const buffer = terminal.buffer.active;
  const texts = [];
  const colours = [];
  for (let row = 0; row < rows; ++row) {
    const line = buffer.getLine(buffer.viewportY + row);
    let text = '';
    const cells = [];
    for (let column = 0; column < 80; ++column) {
      const cell = line?.getCell(column);
      const chars = cell?.getChars() ?? '';
      text += chars === '' ? ' ' : chars;
      const fg = cell ? colour(cell.isFgDefault(), cell.isFgPalette(), cell.getFgColor()) : -1;
      const bg = cell ? colour(cell.isBgDefault(), cell.isBgPalette(), cell.getBgColor()) : -1;
      cells.push(`${fg},${bg},${cell?.isBold() ? 1 : 0}`);
    }
    texts.push(text);
    colours.push(cells.join(' '));
  }
  process.stdout.write(texts.concat(colours).join('\n') + '\n');
});
