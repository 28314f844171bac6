/*
 * Builds the film-grain filter chain. The constructor allocates the graph and the two link
 * descriptors. init() creates a buffer source matching the stream's pictures and a buffer sink,
 * links them through the noise filter and configures the graph. From then on the decoder pushes
 * frames into the source and pulls noisy frames from the sink. The destructor frees whatever
 * remains.
 */
#include "filtergraph.h"

#include "ffmpeg/stream.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <cstdio>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>

extern "C"
{
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace video
{
namespace
{
constexpr const char* GrainFilter = "noise=alls=10:allf=t+u";
} // namespace

FilterGraph::FilterGraph()
    : graph{avfilter_graph_alloc()}, outputs{avfilter_inout_alloc()}, inputs{avfilter_inout_alloc()}
{
  gsl_Ensures(graph != nullptr && outputs != nullptr && inputs != nullptr);
}

FilterGraph::~FilterGraph()
{
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  avfilter_graph_free(&graph);
}

void FilterGraph::init(const ffmpeg::Stream& stream)
{
  const auto* parameters = stream.stream->codecpar;
  const auto timeBase = stream.stream->time_base;
  std::array<char, 512> args{};
  // For example "video_size=640x480:pix_fmt=<format number>:time_base=1/25:pixel_aspect=1/1". The
  // buffer source must describe the decoded frames exactly.
  const int length =
    std::snprintf(args.data(), args.size(), "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
      parameters->width, parameters->height, parameters->format, timeBase.num, timeBase.den,
      parameters->sample_aspect_ratio.num, parameters->sample_aspect_ratio.den);
  gsl_Expects(length >= 0 && static_cast<size_t>(length) < args.size());

  if(avfilter_graph_create_filter(
       &bufferSourceContext, avfilter_get_by_name("buffer"), "in", args.data(), nullptr, graph) < 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Cannot create buffer source"});
  if(avfilter_graph_create_filter(
       &bufferSinkContext, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) < 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Cannot create buffer sink"});

  // outputs is the open output of the source "in" and inputs is the open input of the sink "out".
  // The labels must match the ones the parse looks up. Names are duplicated with av_strdup so that
  // avfilter_inout_free can free them.
  outputs->name = av_strdup("in");
  outputs->filter_ctx = bufferSourceContext;
  outputs->pad_idx = 0;
  outputs->next = nullptr;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = bufferSinkContext;
  inputs->pad_idx = 0;
  inputs->next = nullptr;

  // The filter text is placed between "in" and "out". The parse updates both lists to what is left
  // unlinked, which the destructor frees.
  if(avfilter_graph_parse_ptr(graph, GrainFilter, &inputs, &outputs, nullptr) < 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to initialize filter graph"});
  if(avfilter_graph_config(graph, nullptr) < 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to configure filter graph"});
}
} // namespace video
