// Depth only: no colour output.
void main()
{
}
