# The program's rooms from the bottom up. A room includes from its own layer and below;
# resources/ (the resource ids) may be included by every room. The build compiles these
# folders and cmake/check_layers.cmake checks their includes against this order.
set(HALVERN_LAYERS base geo maps gps tours manager views ui app)
