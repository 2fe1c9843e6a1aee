// kavrin-check's progress line on a terminal's standard error, redrawn in
// place while a large file is checked.
#pragma once

// Seconds on a clock that only goes forward.
double Now();

class Progress {
public:
    // A file of fileSize bytes (0 when unknown) starts at now; the line
    // shows only for large files and only on a terminal.
    void Start(long long fileSize, double now);
    // Redraws the line, at most ten times a second.
    void Update(unsigned long long bytesRead, unsigned long long games, double now);
    // Takes the line off the screen so that nothing else lands on it.
    void Erase();
    bool Shown() const { return shown > 0; }

private:
    bool active = false;
    long long size = 0;
    double started = 0;
    double nextDraw = 0;
    int shown = 0;
};
