// motd_door: the BBS starts it with its drop file: motd_door --drop-file PATH [--motd FILE].
#include "motd_door.h"
#include "wirefox/main/run_door.h"

int main(int argc, char** argv) {
  return wirefox::RunDoor(argc, argv, motd::Info(), motd::ShowMessage);
}
