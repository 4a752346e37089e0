// SPDX-License-Identifier: GPL-3.0-or-later
// A static web server on loopback for the page's folder, as any web server
// serves it (.wasm as application/wasm); `locate` may map other paths to files.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

function serve(folder, locate = () => null) {
  const root = path.resolve(folder);
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      const name = path.normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
      const located = locate(name);
      const file = located || path.join(root, name === "/" ? "index.html" : name);
      if (!located && !file.startsWith(root + path.sep)) {
        response.writeHead(404);
        return response.end();
      }
      fs.stat(file, (error, facts) => {
        if (error || !facts.isFile()) {
          response.writeHead(404);
          return response.end();
        }
        response.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
                                  "Content-Length": facts.size });
        fs.createReadStream(file).pipe(response);
      });
    });
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

module.exports = { serve };
