#pragma once

/// Makes sure the compiled-in resources (texts, picture, icon) are
/// registered. Cheap after the first call.
void loadProgramResources();
