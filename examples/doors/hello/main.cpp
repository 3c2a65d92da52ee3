// hello_door: the BBS starts it with its drop file (hello_door --drop-file PATH) or with a
// configuration file that names one (hello_door HELLO.CFG); hello_door --help lists the options.
#include "hello_door.h"
#include "wirefox/main/run_door.h"

int main(int argc, char** argv) {
  return wirefox::RunDoor(argc, argv, hello::Info(), hello::Greet);
}
