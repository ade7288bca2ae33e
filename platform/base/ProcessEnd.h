#pragma once

namespace base {

// Ends the process with exit status `code`, at the end of a program's main, without running the
// exit handlers and the destructors of statics. Work on other threads may still be under way
// when main is done: a request signing its query with the crypto library or parsing a reply of
// megabytes on the queues' threads, a picture decoding, a push winding down. exit() would tear
// the libraries and statics down under it (the crypto library's own exit handler frees the
// tables a digest then reads), and a process that had ended well would crash on its way out.
// What must outlive the process is written first: every UserDefaults store, and standard output
// and error; an atomic write another thread has under way is given up, its temporary file
// removed. A build with a leak checker checks for leaks first, as its exit handler would;
// one with ThreadSanitizer ends with the sanitizer's verdict, as at exit.
[[noreturn]] void endProcess(int code);

// The line said on standard output when the process is ended at once (endProcessAtOnce: a
// second Ctrl+C), for the one at the terminal, who is left with nothing else: what became of
// the work the program was winding down, as it stands now ("the room may still be on the
// air..."). Set it as that changes; null says nothing. `words` must outlive the process (a
// string literal: the handler reads them as they are when it runs), without the line feed,
// which is added. Any thread, and async-signal-safe.
void setImmediateEndWords(const char* words);

// Ends the process at once with exit status `code`, from a signal's handler: atomic writes under
// way are given up (their temporary files removed, a write stuck in the middle waited for a
// moment only), the immediate-end words said with one write(2) after another, and the process
// ended with _exit; nothing else is written or flushed. Async-signal-safe. Of calls on several
// threads at once (a storm of signals, each to some thread) the first ends the process and the
// others wait for it, so that the words are said once and whole.
[[noreturn]] void endProcessAtOnce(int code);

}  // namespace base
