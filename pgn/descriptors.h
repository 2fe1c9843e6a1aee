// What both programs do first.
#pragma once

// Opens /dev/null on any of descriptors 0 to 2 that is closed. A file or
// a display connection opened later would otherwise take that number, and
// output meant for the terminal ("warning: empty game", a checker's list)
// would land in it.
void OpenStandardDescriptors();
