// Process entry of Orlavex.
#include "app/process_entry.h"

int main(int argc, char** argv) { return CvostrelApp::InitInstanceInternal(argc, argv); }
