// Draws the bytes in the file named by the first argument on a headless xterm.js terminal of
// 80 columns and the rows given by the second (25 if none), as a UTF-8 web terminal would,
// and prints each row's text, one line per row.
import { readFileSync } from 'node:fs';
import xterm from '@xterm/headless';

const rows = Number(process.argv[3] ?? 25);
const terminal = new xterm.Terminal({ cols: 80, rows, allowProposedApi: true });
const bytes = readFileSync(process.argv[2]);
terminal.write(new Uint8Array(bytes), () => {
  const buffer = terminal.buffer.active;
  const lines = [];
  for (let row = 0; row < rows; ++row) {
    const line = buffer.getLine(buffer.viewportY + row);
    let text = '';
    for (let column = 0; column < 80; ++column) {
      const cell = line?.getCell(column);
      const chars = cell?.getChars() ?? '';
      text += chars === '' ? ' ' : chars;
    }
    lines.push(text);
  }
  process.stdout.write(lines.join('\n') + '\n');
});
