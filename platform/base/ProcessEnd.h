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

}  // namespace base
