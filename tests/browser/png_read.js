// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the runner's PNG pictures (8 bits a channel, RGB or RGBA, not
// interlaced) with node's own zlib, for comparing them with a canvas.
"use strict";
const fs = require("fs");
const zlib = require("zlib");

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function readPng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, colour = 0;
  const data = [];
  while (at + 8 <= bytes.length) {
    const length = bytes.readUInt32BE(at), type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colour = body[9];
      if (body[8] !== 8 || (colour !== 2 && colour !== 6) || body[12] !== 0) throw new Error(file + ": not an 8-bit RGB(A) PNG");
    } else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const channels = colour === 6 ? 4 : 3, stride = width * channels;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const add = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      out[y * stride + x] = (v + add) & 255;
    }
  }
  return { width, height, rgb: (p) => [out[p * channels], out[p * channels + 1], out[p * channels + 2]] };
}

module.exports = { readPng };
