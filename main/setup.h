// The main program's set-up: between start-up (the caller's data is in CallerInfo) and the game.
// It builds the attribute strings and the door's tables, the status banner with its multitasker
// tag, arms the periodic event and opens the door (door/open_door.h).
#pragma once

#include <string>
#include <string_view>

#include "wirefox/door/door_tables.h"

namespace wirefox {

// The name lower-cased, except its first character and every character after an apostrophe, a
// blank, a hyphen or a full stop, which are upper-cased: "JOHN O'NEIL-SMITH" gives
// "John O'Neil-Smith". An empty name stays empty. ASCII letters only change.
std::string ProperName(std::string_view name);

// The sysop's 80-character status banner: the door's title (its first 14 characters) and the hot
// keys, the multitasker tag in columns 74 to 79 and a blank in column 80.
std::string MakeStatusBanner(const char* multitaskerTag, std::string_view title = "Wirefox");

// Fills `texts` and `states` with the door's texts and settings for the caller in CallerInfo.
void BuildDoorTables(DoorTextTable& texts, DoorStateTable& states);

// The whole set-up, ending with OpenDoor: when it returns the line is open, the status rows are
// drawn and the caller's screen is clear. The log's start line is written as soon as the line is
// open, before the caller's terminal is asked for its character set (when it is, the line
// "charset: ..." follows). `title` is the door's name in the status banner. Does not return when
// the line cannot be opened, nor when the call ends while the door opens (a hang-up, the sysop's
// hot key or a signal during the probe).
void SetUpDoor(std::string_view title = "Wirefox");

}  // namespace wirefox
