// The filter graph that adds film grain to video pictures.
#pragma once

extern "C"
{
  struct AVFilterContext;
  struct AVFilterGraph;
  struct AVFilterInOut;
}

namespace ffmpeg
{
struct Stream;
}

namespace video
{
// buffer source "in" -> noise (strength 10, temporal, uniform) -> buffer sink
// "out". Pictures are fed into bufferSourceContext and pulled from
// bufferSinkContext once init has run.
struct FilterGraph
{
  AVFilterContext* bufferSourceContext = nullptr;
  AVFilterContext* bufferSinkContext = nullptr;
  AVFilterGraph* graph = nullptr;
  AVFilterInOut* outputs = nullptr;
  AVFilterInOut* inputs = nullptr;

  FilterGraph();
  ~FilterGraph();
  FilterGraph(const FilterGraph&) = delete;
  FilterGraph& operator=(const FilterGraph&) = delete;

  // Builds the graph for the pictures of the stream. Throws std::runtime_error
  // "Cannot create buffer source", "Cannot create buffer sink", "Failed to
  // initialize filter graph" or "Failed to configure filter graph".
  void init(const ffmpeg::Stream& stream);
};
} // namespace video
