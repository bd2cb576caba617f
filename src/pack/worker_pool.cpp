// The worker threads (see worker_pool.h).
#include "pack/worker_pool.h"


namespace ruvedi::pack {

WorkerPool::WorkerPool(unsigned threads) {
  // Zero is raised to one thread, so submitted tasks still run.
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Tasks still queued are destroyed here, under the lock, so their futures report a broken
    // promise instead of running.
    queue_.clear();
  }
  wake_.notify_all();
  // Joining waits for each task already running to finish.
  for (std::thread& thread : threads_) thread.join();
}

std::future<void> WorkerPool::submit(std::function<void()> task) {
  std::packaged_task<void()> packaged(std::move(task));
  std::future<void> done = packaged.get_future();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(packaged));
  }
  wake_.notify_one();
  return done;
}

void WorkerPool::work() {
  while (true) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Since the destructor empties the queue, a worker leaves as soon as it sees the stop.
      if (queue_.empty()) return;  // stopping
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // The task runs outside the lock, so the other workers can take tasks meanwhile.
    task();  // an exception lands in the task's future
  }
}

}  // namespace ruvedi::pack
