// Standard input, output and error as a run is given them.
#pragma once

namespace startup {

struct StandardStreams {
  bool inputClosed = false;
  bool outputClosed = false;
  bool errorClosed = false;
};

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, before
// anything else opens a descriptor: otherwise the first socket or file
// opened would take its number, and what is written to standard output or
// error would go there. Which were closed.
StandardStreams OpenStandardStreams();

}  // namespace startup
