// A fixed set of worker threads that run tasks in the order they are
// submitted. The packer's main thread reads inputs and writes the archive;
// the workers only compress, each task owning the bytes it works on, so the
// tasks share nothing but the queue.
//
// Each task reports through its own std::future, which also carries an
// exception (an allocation that failed) back to the thread that waits.
// Destroying the pool drops the tasks that have not started (their futures
// report a broken promise) and waits for the running ones: the pool goes
// before whatever its tasks work on.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace ruvedi::pack {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues task; the future becomes ready when it has run.
  std::future<void> submit(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ruvedi::pack
