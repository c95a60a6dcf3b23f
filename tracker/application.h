#pragma once
// The tracker's application-wide settings: its name, its icon, its desktop entry.
class QApplication;

// Sets no display name, so that window captions read exactly as the windows give them
// (message boxes carry "Corvane" themselves).
void SetUpTrackerApplication(QApplication &app);
