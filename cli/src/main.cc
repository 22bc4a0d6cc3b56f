#include "run.h"
#include "sonivex_support/platform/file_io.h"
#include "sonivex_support/temporary_files.h"

int main(int argc, char** argv) {
  // SIGINT, SIGTERM and SIGHUP end the run by the signal as before, without
  // the temporary files of reports not yet complete.
  sonivex::platform::handle_stop_requests(sonivex::remove_temporary_files_for_good);
  return sonivex::run(argc, argv);
}
