// Process entry of Orlavex.
#include "app/process_entry.h"
#include "platform/aligned.h"

int main(int argc, char** argv) {
    aligned_zeroed_populate(true);
    return CvostrelApp::InitInstanceInternal(argc, argv);
}
