#pragma once
// The message of a list that cannot take another row.
inline constexpr const char* kInsertLineError = "Unable to insert a line";
