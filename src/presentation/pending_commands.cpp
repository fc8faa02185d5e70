// Commands whose code has not landed yet: each goes on with the next node, so a scenario that uses
// them runs through. Each goes when its real command lands; then this file goes.
#include "presentation/commands.h"
#include "script/script_node.h"

ScriptNode* WaitPageEnd(ScriptNode& node) { return node.NextNode(); }
ScriptNode* ExecuteSed(ScriptNode& node) { return node.NextNode(); }
