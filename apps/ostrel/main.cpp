// Process entry of the editor.
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
  CLI::App app{"Ostrel, a layered raster image editor", "ostrel"};
  app.set_version_flag("--version", fmt::format("ostrel {} (dev build)", OSTREL_VERSION));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  return 0;
}
