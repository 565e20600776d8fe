#pragma once
// Comparison keys of artist names and titles: two spellings of one name
// ('The Harbour Lights' and 'Harbour Lights, The', 'T.N.S.' and 'T N S')
// give the same key. The operations change the text they are given.

#include <string>

// The system's primary language (low 10 bits of its default language id).
int GetArtistKeyLanguage();

// Roman numerals standing alone ("Rocky IV") become digits ("Rocky 4").
void ReplaceRomanNumerals(std::wstring& text);
// On a German system (language 0: the system's) "tsch", "sch", "oe", "ue"
// and "ae" are written "ch", "sh", "o", "u" and "a".
void ReplaceGermanDigraphs(std::wstring& text, int language);
// Lower case without the filler words ("the", "feat", ...), abbreviations
// joined, a trailing ", The" inversion turned round.
void PrepareArtistName(std::wstring& text, bool romanNumerals, int language);
// The key itself: letters and digits only, repeated letters once, vowels
// dropped when asked.
void NormaliseArtistKey(std::wstring& text, bool dropVowels, bool digitsToZero, bool romanNumerals);
