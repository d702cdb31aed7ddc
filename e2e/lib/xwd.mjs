// Reads an X window dump (what `xwd` writes) into 8-bit RGB pixels. Handles the true-colour
// ZPixmap images an X server gives for a window: 24 or 32 bits per pixel, either byte order.
//
// The file starts with 25 32-bit header fields (written most significant byte first by xwd; the
// other order is accepted too), then the window's name, then the colour map entries (12 bytes
// each), then the image rows, `bytes_per_line` apart, in the image's own byte order.

const HEADER_FIELDS = 25;
const XWD_VERSION = 7;
const Z_PIXMAP = 2;
const MSB_FIRST = 1;

function readHeader(buffer) {
  for (const bigEndian of [true, false]) {
    const field = (i) =>
      bigEndian ? buffer.readUInt32BE(i * 4) : buffer.readUInt32LE(i * 4);
    if (field(1) !== XWD_VERSION) continue;
    const names = [
      "headerSize",
      "version",
      "format",
      "depth",
      "width",
      "height",
      "xOffset",
      "byteOrder",
      "bitmapUnit",
      "bitmapBitOrder",
      "bitmapPad",
      "bitsPerPixel",
      "bytesPerLine",
      "visualClass",
      "redMask",
      "greenMask",
      "blueMask",
      "bitsPerRgb",
      "colormapEntries",
      "colours",
    ];
    return Object.fromEntries(names.map((name, i) => [name, field(i)]));
  }
  throw new Error("not an X window dump (version 7)");
}

// The shift and width of a colour mask, e.g. 0xff0000 -> { shift: 16, bits: 8 }.
function maskShape(mask) {
  if (mask === 0) throw new Error("an X window dump without a colour mask");
  let shift = 0;
  while (((mask >>> shift) & 1) === 0) shift++;
  let bits = 0;
  while (((mask >>> (shift + bits)) & 1) === 1) bits++;
  return { shift, bits };
}

function channel(pixel, { shift, bits }) {
  const value = (pixel >>> shift) & ((1 << bits) - 1);
  return bits >= 8
    ? value >>> (bits - 8)
    : Math.round((value * 255) / ((1 << bits) - 1));
}

export function decodeXwd(buffer) {
  if (buffer.length < HEADER_FIELDS * 4)
    throw new Error("an X window dump too short for its header");
  const header = readHeader(buffer);
  if (header.format !== Z_PIXMAP)
    throw new Error(`unsupported X window dump format ${header.format}`);
  if (header.bitsPerPixel !== 24 && header.bitsPerPixel !== 32) {
    throw new Error(
      `unsupported X window dump: ${header.bitsPerPixel} bits per pixel`,
    );
  }
  const { width, height, bytesPerLine, bitsPerPixel } = header;
  const start = header.headerSize + header.colours * 12;
  if (buffer.length < start + bytesPerLine * height)
    throw new Error("a truncated X window dump");
  const bytes = bitsPerPixel / 8;
  const msbFirst = header.byteOrder === MSB_FIRST;
  const red = maskShape(header.redMask);
  const green = maskShape(header.greenMask);
  const blue = maskShape(header.blueMask);
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    const row = start + y * bytesPerLine;
    for (let x = 0; x < width; x++) {
      const at = row + x * bytes;
      let pixel = 0;
      for (let b = 0; b < bytes; b++) {
        const byte = buffer[msbFirst ? at + b : at + bytes - 1 - b];
        pixel = ((pixel << 8) | byte) >>> 0;
      }
      const out = (y * width + x) * 3;
      rgb[out] = channel(pixel, red);
      rgb[out + 1] = channel(pixel, green);
      rgb[out + 2] = channel(pixel, blue);
    }
  }
  return { width, height, rgb };
}
