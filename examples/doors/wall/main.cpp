// wall_door: the BBS starts it with its drop file (wall_door --drop-file PATH) or with a
// configuration file that names one (wall_door WALL.CFG); wall_door --help lists the options.
#include "wall_door.h"
#include "wirefox/main/run_door.h"

int main(int argc, char** argv) {
  return wirefox::RunDoor(argc, argv, wall::Info(), wall::WriteOnTheWall);
}
