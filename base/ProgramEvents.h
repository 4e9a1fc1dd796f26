#pragma once
// The one filter on the application: the rules the program applies to all
// its windows at once, in one place and in the order they are asked, each
// with the reason it exists. The rules themselves live beside what they
// serve (menu keys, type-ahead, text-field menus, the activation order).

/// Installs the filter, once. Called at start-up.
void routeProgramEvents();
