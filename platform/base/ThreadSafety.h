#pragma once

// Clang's thread-safety analysis: the lock rule kept by the compiler. A field written
// `int count_ GUARDED_BY(mutex_);` may be read or written only with `mutex_` held, a function
// marked `REQUIRES(mutex_)` only called with it held, and clang says so at compile time
// (-Wthread-safety, run over src/, platform/ and tools/ by scripts/check-thread-safety). Other
// compilers see nothing: the macros are empty there.

#if defined(__clang__)
#define BASE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define BASE_THREAD_ANNOTATION(x)
#endif

// A type that is a lock (base::CheckedMutex).
#define CAPABILITY(x) BASE_THREAD_ANNOTATION(capability(x))
// A type that holds a lock for its scope (std::lock_guard and std::unique_lock of one).
#define SCOPED_CAPABILITY BASE_THREAD_ANNOTATION(scoped_lockable)
// A field read and written only with the lock held.
#define GUARDED_BY(x) BASE_THREAD_ANNOTATION(guarded_by(x))
// A pointer whose pointee is read and written only with the lock held.
#define PT_GUARDED_BY(x) BASE_THREAD_ANNOTATION(pt_guarded_by(x))
// A function called only with the lock held.
#define REQUIRES(...) BASE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function called only without the lock (it takes it itself, or calls out).
#define EXCLUDES(...) BASE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) BASE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) BASE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) BASE_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// A function that returns only when the lock is held (a run-time check).
#define ASSERT_CAPABILITY(x) BASE_THREAD_ANNOTATION(assert_capability(x))
// A function that answers the lock it is given.
#define RETURN_CAPABILITY(x) BASE_THREAD_ANNOTATION(lock_returned(x))
// A function the analysis cannot follow (a lock handed between scopes); say why beside it.
#define NO_THREAD_SAFETY_ANALYSIS BASE_THREAD_ANNOTATION(no_thread_safety_analysis)
