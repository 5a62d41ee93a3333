#include "frontend/GameRecord.h"

TGameRecordEntry GameRecord[GAME_RECORD_SIZE];
int GameRecordCount = 0;

void AppendGameRecord(TMove, const TUndoInfo&) {}
void ClearGameRecord() { GameRecordCount = 0; }
void TakeBack() {}
