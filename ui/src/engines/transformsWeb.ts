// Tools for URL components, Base64 and HTML references.

import { errorText, fail, succeed, type ToolResult } from "./textConventions";

export function urlEncode(text: string): ToolResult {
  try {
    return succeed(encodeURIComponent(text));
  } catch (error) {
    return fail(errorText(error));
  }
}

export function urlDecode(text: string): ToolResult {
  try {
    return succeed(decodeURIComponent(text));
  } catch (error) {
    return fail(errorText(error));
  }
}

const BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const BASE64_VALUES = (() => {
  const values = new Int16Array(128).fill(-1);
  for (let i = 0; i < BASE64_ALPHABET.length; i++) values[BASE64_ALPHABET.charCodeAt(i)] = i;
  return values;
})();

const PAD = "=".charCodeAt(0);

/** Standard Base64 with "=" padding. */
export function encodeBase64(bytes: Uint8Array): string {
  const codes = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  const digit = (value: number) => BASE64_ALPHABET.charCodeAt(value);
  let out = 0;
  for (let i = 0; i < bytes.length; i += 3) {
    const rest = bytes.length - i;
    const b0 = bytes[i];
    const b1 = rest > 1 ? bytes[i + 1] : 0;
    const b2 = rest > 2 ? bytes[i + 2] : 0;
    codes[out++] = digit(b0 >> 2);
    codes[out++] = digit(((b0 & 3) << 4) | (b1 >> 4));
    codes[out++] = rest > 1 ? digit(((b1 & 15) << 2) | (b2 >> 6)) : PAD;
    codes[out++] = rest > 2 ? digit(b2 & 63) : PAD;
  }
  return new TextDecoder().decode(codes);
}

const BASE64_INVALID = "The string to be decoded is not correctly encoded.";

/**
 * The forgiving Base64 decoder of the HTML standard: ASCII white space is
 * ignored, padding is optional, leftover bits are dropped.
 */
export function decodeBase64(
  input: string,
): { ok: true; bytes: Uint8Array } | { ok: false; error: string } {
  let data = input.replace(/[\t\n\f\r ]/g, "");
  if (data.length % 4 === 0) {
    if (data.endsWith("==")) data = data.slice(0, -2);
    else if (data.endsWith("=")) data = data.slice(0, -1);
  }
  if (data.length % 4 === 1) return { ok: false, error: BASE64_INVALID };
  const bytes = new Uint8Array(Math.floor((data.length * 3) / 4));
  let buffer = 0;
  let bits = 0;
  let out = 0;
  for (let i = 0; i < data.length; i++) {
    const code = data.charCodeAt(i);
    const value = code < 128 ? BASE64_VALUES[code] : -1;
    if (value < 0) return { ok: false, error: BASE64_INVALID };
    buffer = ((buffer << 6) | value) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes[out++] = (buffer >> bits) & 0xff;
    }
  }
  return { ok: true, bytes: bytes.subarray(0, out) };
}

export function base64Encode(text: string): string {
  return encodeBase64(new TextEncoder().encode(text));
}

export function base64Decode(text: string): ToolResult {
  const decoded = decodeBase64(text.trim());
  if (!decoded.ok) return fail(decoded.error);
  try {
    // Strict UTF-8; a leading byte-order mark is dropped.
    return succeed(new TextDecoder("utf-8", { fatal: true }).decode(decoded.bytes));
  } catch (error) {
    return fail(errorText(error));
  }
}

export function htmlEscape(text: string): string {
  return text
    .replaceAll("&", "&amp;")
    .replaceAll("<", "&lt;")
    .replaceAll(">", "&gt;")
    .replaceAll('"', "&quot;")
    .replaceAll("'", "&#39;");
}

const NAMED_REFERENCES: Record<string, string> = {
  amp: "&",
  lt: "<",
  gt: ">",
  quot: '"',
  apos: "'",
  "#39": "'",
};

const MAX_CODE_POINT = 0x10ffff;

export function htmlUnescape(text: string): string {
  return text.replace(
    /&(?:(amp|lt|gt|quot|apos|#39)|#(\d+)|#x([0-9a-f]+));/gi,
    (reference, name?: string, decimal?: string, hex?: string) => {
      if (name !== undefined) return NAMED_REFERENCES[name.toLowerCase()];
      const value = decimal !== undefined ? parseInt(decimal, 10) : parseInt(hex ?? "", 16);
      return value <= MAX_CODE_POINT ? String.fromCodePoint(value) : reference;
    },
  );
}
