#pragma once
// The BIOS teletype as a stream on standard output, for the converter.
//
// When standard output is a terminal, colours and the bell are ECMA-48 sequences and cursor
// movement is relative CSI movement from the position we track. Otherwise the output is plain
// text: no escape sequences and no bell byte; a screen clear or a carriage return ends the
// current line when something stands on it, and a cursor move becomes line ends and blanks,
// so a log of the run reads like the screen did.
//
// Keys and lines come from standard input. On a terminal keys are read in raw mode (restored
// after every read, at exit and on a signal) and lines are edited with echo and backspace;
// otherwise input is taken byte by byte without echo. End of input reads as ESC for a key and
// as an empty line, and InputEnded() tells that it happened, so a script that runs out of
// answers never makes the program wait.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace teletype {

inline constexpr uint8_t kLightGrey = 7;
inline constexpr uint8_t kWhite = 15;
inline constexpr char kEsc = 27;
inline constexpr char kEnter = 13;

// Looks at standard input and output and installs the restoring handlers. Called once before
// anything is written; Finish() undoes it.
void Start();
void Finish();

bool OutputIsTerminal();

// While on, what is written goes to standard error as plain text (no colour, bell or cursor
// sequence), its line kept apart from standard output's: the errors of a run whose output is
// taken by a script. Off again, writing goes on where standard output stood.
void ToErrors(bool on);

void Write(std::string_view text);
void SetColour(uint8_t colour);
void Bell();
void LineEnd();
void CarriageReturn();
void ClearToEndOfLine();
void ClearScreen();
// 1-based column and row.
void GoToXY(int column, int row);
int WhereX();
int WhereY();
void Flush();

// One key, not echoed: letters as typed, Enter as 13, ESC (27) at end of input.
char ReadKey();
// A line of at most maxLength characters, without its line end. False at end of input with
// nothing read (the line is then empty).
bool ReadLine(std::string& line, std::size_t maxLength);
// True once a read found no more input.
bool InputEnded();

}  // namespace teletype
