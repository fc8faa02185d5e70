#pragma once
// The presentation's commands, one function each: GuiScriptNode::Execute dispatches to them by kind.
// Each performs its node and answers the node where the run goes on (null ends the run).

class ScriptNode;

// Text line, SFS, TOF.
ScriptNode* ExecuteTextLine(ScriptNode& node);
ScriptNode* ExecuteSfs(ScriptNode& node);
ScriptNode* ExecuteTof(ScriptNode& node);

// GRP, CHR, CHL, FLS.
ScriptNode* ExecuteGrp(ScriptNode& node);
ScriptNode* ExecuteChr(ScriptNode& node);
ScriptNode* ExecuteChl(ScriptNode& node);
ScriptNode* ExecuteFls(ScriptNode& node);

// WAV; VOI (besideTextLine: the text line beside it plays it now); S1A to S2M.
ScriptNode* ExecuteWav(ScriptNode& node);
ScriptNode* ExecuteVoi(ScriptNode& node, bool besideTextLine);
ScriptNode* ExecuteSoundEffect(ScriptNode& node);

// Page separator and SED.
ScriptNode* WaitPageEnd(ScriptNode& node);
ScriptNode* ExecuteSed(ScriptNode& node);

// SEL, SSL, END / END1 / END2.
ScriptNode* ExecuteSel(ScriptNode& node);
ScriptNode* ExecuteSsl(ScriptNode& node);
ScriptNode* ExecuteEnding(ScriptNode& node);
