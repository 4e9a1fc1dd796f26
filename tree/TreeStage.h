#pragma once
// Placeholder until the tree page lands.
class TreeStage {};
